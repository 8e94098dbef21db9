/*
 * Passes printing calls on to a USB adapter and adds a reconnect on demand. A connect stores its
 * address, disconnect leaves that address alone, and a send that finds the adapter unconnected
 * goes through _reconnect before it hands over the bytes.
 */
#include "pos/services/printer/drivers/usb_printer_driver.h"

#include <utility>

UsbPrinterDriver::UsbPrinterDriver(UsbPrintSettings settings)
    : _adapter(std::move(settings))
{
}

QCoro::Task<bool> UsbPrinterDriver::connect(QString address, int, std::chrono::milliseconds)
{
    // Stored before the attempt, so a later send tries this address again even if connecting
    // failed.
    _lastAddress = address;
    co_return co_await _adapter.connect(address);
}

QCoro::Task<> UsbPrinterDriver::sendBytes(QByteArray bytes)
{
    if (!_adapter.isConnected()) {
        co_await _reconnect();
    }
    co_await _adapter.sendBytes(bytes);
}

QCoro::Task<> UsbPrinterDriver::disconnect()
{
    _adapter.disconnect();
    co_return;
}

bool UsbPrinterDriver::isConnected() const
{
    return _adapter.isConnected();
}

QString UsbPrinterDriver::transportName() const
{
    return QStringLiteral("macOS CUPS / Direct USB");
}

QCoro::Task<QList<ListedUsbPrinter>> UsbPrinterDriver::getUsbPrinters() const
{
    return _adapter.getUsbPrinters();
}

// The last address again, else the first printer listed; whether that
// connects is left to the send that follows.
QCoro::Task<> UsbPrinterDriver::_reconnect()
{
    if (_lastAddress && !_lastAddress->isEmpty()) {
        co_await _adapter.connect(*_lastAddress);
        co_return;
    }
    const QList<ListedUsbPrinter> printers = co_await _adapter.getUsbPrinters();
    // With nothing listed the send still goes to the unconnected adapter, which settles how it
    // ends.
    if (printers.isEmpty()) {
        co_return;
    }
    const ListedUsbPrinter& first = printers.first();
    // The literal stands in only when the first printer has neither a queue name nor a display
    // name.
    QString address = QStringLiteral("USB");
    if (!first.queueName.isEmpty()) {
        address = first.queueName;
    } else if (!first.name.isEmpty()) {
        address = first.name;
    }
    co_await _adapter.connect(address);
}
