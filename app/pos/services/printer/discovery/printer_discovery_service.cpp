/*
 * Lists printers as streams and reaches a single printer for a ping, a test slip or a drawer kick.
 * Subnet scans and their cancelling go to one shared scanner, while USB listings run in a stream
 * defined here. A ping of a network printer needs no driver; the other calls to a printer each
 * make their own, connect it and disconnect it again once connected. What a listing puts in a
 * printer's `ipAddress` and `port` is what connect() later receives, so the two ends must agree.
 */
#include "pos/services/printer/discovery/printer_discovery_service.h"

#include "core/utils/detached_task.h"
#include "pos/services/printer/discovery/tcp_ping_service.h"
#include "pos/services/printer/drivers/network_tcp_socket_driver.h"
#include "pos/services/printer/drivers/printer_transport_exception.h"
#include "pos/services/printer/drivers/usb_printer_driver.h"
#include "pos/services/printer/encoders/escpos_test_encoder.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <exception>
#include <utility>

namespace {

// A printer the print service lists, as the discovery screen shows it.
DiscoveredPrinter printerFromListing(const ListedUsbPrinter& listed)
{
    DiscoveredPrinter printer;
    printer.name = listed.name.isEmpty() ? QStringLiteral("USB Printer") : listed.name;
    printer.vendorId = QString::number(listed.vendorId);
    printer.productId = QString::number(listed.productId);
    // Vendor 12, product 34 and the name "Front Desk" give "usb_12_34_Front_Desk". The name is
    // copied first because replace() edits in place, and the shown name must keep its spaces.
    printer.id = QStringLiteral("usb_%1_%2_%3")
                     .arg(*printer.vendorId, *printer.productId,
                          QString(printer.name).replace(QLatin1Char(' '), QLatin1Char('_')));
    // For USB this field holds the print queue's name, or the printer's name when the listing
    // gives no queue; connect() is handed it as the address.
    printer.ipAddress = listed.queueName.isEmpty() ? printer.name : listed.queueName;
    printer.transport = PrinterTransportType::usb;
    printer.port = 0;
    printer.paperWidth = PrinterPaperWidth::mm80;
    printer.isOnline = true;
    return printer;
}

// The print service's printers, delivered in list order once the listing is in.
class UsbListingStream : public DiscoveredPrinterStream {
public:
    explicit UsbListingStream(UsbPrintSettings settings)
    {
        // With the stream as the timer's context, one dropped before the next turn never starts
        // its listing.
        QTimer::singleShot(0, this, [this, settings] {
            runDetached(_list(QPointer<UsbListingStream>(this), settings), QStringLiteral("PrinterDiscoveryService"));
        });
    }

private:
    // Static, with the stream behind a QPointer and the settings by value: the stream may be
    // destroyed while the listing is awaited, and the coroutine must not depend on its members.
    static QCoro::Task<> _list(QPointer<UsbListingStream> stream, UsbPrintSettings settings)
    {
        const UsbPrinterDriver driver(std::move(settings));
        const QList<ListedUsbPrinter> listed = co_await driver.getUsbPrinters();
        for (const ListedUsbPrinter& entry : listed) {
            // The first test catches a stream dropped during the wait, the second one dropped by a
            // slot during the delivery; either way the remaining entries are abandoned.
            if (!stream || !stream->_deliver(printerFromListing(entry))) {
                co_return;
            }
        }
        if (stream) {
            stream->_finish();
        }
    }
};

// A stream with nothing in it, which ends at once.
class EmptyStream : public DiscoveredPrinterStream {
public:
    EmptyStream()
    {
        // Finishing inside the constructor would emit before an owner could connect, and the end
        // would go unnoticed.
        QTimer::singleShot(0, this, [this] { _finish(); });
    }
};

} // namespace

PrinterDiscoveryService::PrinterDiscoveryService(PrinterDiscoverySettings settings)
    : _settings(std::move(settings))
{
}

QString PrinterDiscoveryService::resolveActiveSubnet() const
{
    return _settings.resolveActiveSubnet();
}

int PrinterDiscoveryService::scanPort() const
{
    return _settings.scanPort;
}

DiscoveredPrinterStreamPtr PrinterDiscoveryService::scanSubnet(const QString& subnet)
{
    return _scanner.scanSubnet(subnet, _settings.scanPort);
}

void PrinterDiscoveryService::cancelScan()
{
    _scanner.cancel();
}

DiscoveredPrinterStreamPtr PrinterDiscoveryService::scanHardwarePrinters(PrinterTransportType transport) const
{
    if (transport != PrinterTransportType::usb) {
        // Other transports still get a stream that finishes, so a caller can wait for the end in
        // the same way for each of them.
        return DiscoveredPrinterStreamPtr(new EmptyStream);
    }
    return DiscoveredPrinterStreamPtr(new UsbListingStream(_settings.usb));
}

QCoro::Task<PingResult> PrinterDiscoveryService::pingPrinter(DiscoveredPrinter printer) const
{
    if (printer.transport == PrinterTransportType::network) {
        co_return co_await TcpPingService::ping(printer.ipAddress, static_cast<int>(printer.port));
    }
    co_return co_await _pingUsb(printer);
}

QCoro::Task<> PrinterDiscoveryService::sendTestSlip(DiscoveredPrinter printer) const
{
    const QByteArray slip = EscPosTestEncoder::generateTestSlip(printer, QDateTime::currentDateTime());
    co_await _sendDocument(printer, slip);
}

QCoro::Task<> PrinterDiscoveryService::kickCashDrawer(DiscoveredPrinter printer) const
{
    co_await _sendDocument(printer, EscPosTestEncoder::generateCashDrawerKick());
}

std::unique_ptr<PrinterTransportAdapter> PrinterDiscoveryService::createDriver(PrinterTransportType transport) const
{
    // Every transport after network goes through the print service.
    if (transport == PrinterTransportType::network) {
        return std::make_unique<NetworkTcpSocketDriver>(_settings.networkJobDeadline);
    }
    return std::make_unique<UsbPrinterDriver>(_settings.usb);
}

QCoro::Task<PingResult> PrinterDiscoveryService::_pingUsb(DiscoveredPrinter printer) const
{
    const std::unique_ptr<PrinterTransportAdapter> driver = createDriver(printer.transport);
    QElapsedTimer stopwatch;
    stopwatch.start();
    bool isConnected = false;
    try {
        isConnected = co_await driver->connect(printer.ipAddress, static_cast<int>(printer.port));
    } catch (const PrinterTransportException& error) {
        // A connect that throws becomes a failed ping with the error's own text and no elapsed
        // time; one that merely answers false reports its time below.
        co_return PingResult::failure(error.toString());
    }
    // Read before disconnecting, so the result measures the connect alone.
    const qint64 elapsedMs = stopwatch.elapsed();
    if (!isConnected) {
        co_return PingResult::failure(QStringLiteral("Device unreachable via ") + driver->transportName(), elapsedMs);
    }
    co_await driver->disconnect();
    co_return PingResult::success(elapsedMs);
}

QCoro::Task<> PrinterDiscoveryService::_sendDocument(DiscoveredPrinter printer, QByteArray bytes) const
{
    const std::unique_ptr<PrinterTransportAdapter> driver = createDriver(printer.transport);
    const bool isConnected = co_await driver->connect(printer.ipAddress, static_cast<int>(printer.port));
    if (!isConnected) {
        throw PrinterTransportException::generic(
            QStringLiteral("Could not connect to %1 via %2").arg(printer.name, driver->transportName()));
    }
    // C++ allows no co_await inside a catch handler, so the failure is kept until the driver has
    // disconnected and is then rethrown to the caller.
    std::exception_ptr sendFailure;
    try {
        co_await driver->sendBytes(bytes);
    } catch (...) {
        sendFailure = std::current_exception();
    }
    co_await driver->disconnect();
    if (sendFailure) {
        std::rethrow_exception(sendFailure);
    }
}
