/*
 * Prints by running command-line programs as child processes and feeding them the job on standard
 * input. connect turns an address into either a device URI or a queue name, and sendBytes picks
 * the program by which of the two is set. The listing behind connect treats a failed program as
 * missing output, whereas the two print paths throw, and sendBytes gives their errors one common
 * prefix. The waits are coroutine suspensions, so the adapter's state can change between steps.
 */
#include "pos/services/printer/drivers/macos_usb_printer_adapter.h"

#include "pos/services/printer/drivers/child_process.h"
#include "pos/services/printer/drivers/printer_transport_exception.h"

#include <QFileInfo>

#include <algorithm>
#include <utility>

// Initialise, CAN, and FS . (leave double-byte character mode), around every payload.
static const QByteArray framing("\x1b\x40\x18\x1c\x2e", 5);
static const QString usbScheme = QStringLiteral("usb://");
// CUPS hands a backend the job id, user, title, copies and options in this order. The sixth
// argument, a file name, is left out, so the backend reads the job from standard input, where
// _printToDevice writes it.
static const QStringList backendArguments{QStringLiteral("1"), QStringLiteral("kestro"), QStringLiteral("POS Receipt"),
                                          QStringLiteral("1"), QStringLiteral("waiteof=false")};

// "30" for the default limit; tests run with fractions of a second.
static QString secondsText(std::chrono::milliseconds limit)
{
    // Dividing as a double keeps fractions: 30000 ms gives "30" and 500 ms gives "0.5".
    return QString::number(static_cast<double>(limit.count()) / 1000.0);
}

MacOSUsbPrinterAdapter::MacOSUsbPrinterAdapter(UsbPrintSettings settings)
    : _settings(std::move(settings))
{
}

QCoro::Task<QList<ListedUsbPrinter>> MacOSUsbPrinterAdapter::getUsbPrinters() const
{
    // Argument lists are named before the awaits: GCC 12 destroys a braced
    // temporary inside a co_await expression twice.
    const bool hasBackend = QFileInfo::exists(_settings.usbBackendProgram);
    const QString deviceLister = hasBackend ? _settings.usbBackendProgram : _settings.lpinfoProgram;
    // Run without arguments, a CUPS backend lists the devices it finds; lpinfo needs -v for that.
    const QStringList deviceArguments = hasBackend ? QStringList() : QStringList{QStringLiteral("-v")};
    const QStringList queueArguments{QStringLiteral("-e")};
    const std::optional<QString> devices = co_await _runListing(deviceLister, deviceArguments);
    const std::optional<QString> queues = co_await _runListing(_settings.lpstatProgram, queueArguments);
    co_return UsbPrinterListing::fromOutputs(devices, queues);
}

QCoro::Task<bool> MacOSUsbPrinterAdapter::connect(QString address)
{
    // Clears both targets first, so that a URI left from an earlier connect cannot win over the
    // queue name chosen below.
    disconnect();
    if (address.startsWith(usbScheme)) {
        _deviceUri = address;
        co_return true;
    }
    const QList<ListedUsbPrinter> printers = co_await getUsbPrinters();
    // The first match wins, so where a device and a queue share a name, the listing's order
    // decides.
    const auto match = std::find_if(printers.cbegin(), printers.cend(), [&address](const ListedUsbPrinter& printer) {
        return printer.queueName == address || printer.name == address || printer.deviceUri == address;
    });
    if (match == printers.cend()) {
        _queueName = address;
    } else if (match->isDirectUsb) {
        _deviceUri = match->deviceUri;
    } else {
        _queueName = match->queueName;
    }
    co_return true;
}

QCoro::Task<> MacOSUsbPrinterAdapter::sendBytes(QByteArray bytes)
{
    if (!isConnected()) {
        throw PrinterTransportException::state(
            QStringLiteral("Cannot send bytes: No macOS printer or USB device configured."));
    }
    // Framing adds five bytes on each side, so even an empty job sends ten bytes.
    const QByteArray payload = framing + bytes + framing;
    try {
        if (_deviceUri) {
            co_await _printToDevice(payload, *_deviceUri);
        } else {
            co_await _printToQueue(payload, *_queueName);
        }
    } catch (const PrinterTransportException& error) {
        // The inner text keeps its own prefix: a failed lpr reads "macOS print failed: Exception:
        // CUPS print error (exit 1): ...". Whatever its kind was, the new error is generic.
        throw PrinterTransportException::generic(QStringLiteral("macOS print failed: ") + error.toString());
    }
}

bool MacOSUsbPrinterAdapter::isConnected() const
{
    return _deviceUri.has_value() || (_queueName.has_value() && !_queueName->isEmpty());
}

void MacOSUsbPrinterAdapter::disconnect()
{
    _queueName.reset();
    _deviceUri.reset();
}

QCoro::Task<std::optional<QString>> MacOSUsbPrinterAdapter::_runListing(QString program, QStringList arguments) const
{
    ChildProcess listing(_lifetime, program, arguments);
    const bool isStarted = co_await listing.start();
    if (!isStarted) {
        co_return std::nullopt;
    }
    listing.writeInput({}); // nothing to read: end of input at once
    const bool hasExited = co_await listing.exitsWithin(_settings.listingExitLimit);
    if (!hasExited) {
        co_await listing.kill();
        co_return std::nullopt;
    }
    // A crash counts here too, because exitCode() gives -1 for it.
    if (listing.exitCode() != 0) {
        co_return std::nullopt;
    }
    co_return listing.standardOutput();
}

QCoro::Task<> MacOSUsbPrinterAdapter::_printToQueue(QByteArray payload, QString queueName) const
{
    // With -l, lpr passes the bytes on unfiltered, which raw printer commands need.
    ChildProcess lpr(_lifetime, _settings.lprProgram, {QStringLiteral("-P"), queueName, QStringLiteral("-l")});
    const bool isStarted = co_await lpr.start();
    if (!isStarted) {
        throw PrinterTransportException::generic(
            QStringLiteral("CUPS print error (lpr could not start: %1)").arg(lpr.errorString()));
    }
    lpr.writeInput(payload);
    const bool hasExited = co_await lpr.exitsWithin(_settings.lprExitLimit);
    if (!hasExited) {
        co_await lpr.kill();
        throw PrinterTransportException::generic(
            QStringLiteral("CUPS print error (no exit within %1 s)").arg(secondsText(_settings.lprExitLimit)));
    }
    if (lpr.exitCode() != 0) {
        throw PrinterTransportException::generic(
            QStringLiteral("CUPS print error (exit %1): %2").arg(lpr.exitCode()).arg(lpr.standardError()));
    }
}

QCoro::Task<> MacOSUsbPrinterAdapter::_printToDevice(QByteArray payload, QString deviceUri) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A CUPS backend takes its target from DEVICE_URI; the rest of the system environment is kept.
    environment.insert(QStringLiteral("DEVICE_URI"), deviceUri);
    ChildProcess backend(_lifetime, _settings.usbBackendProgram, backendArguments, environment);
    const bool isStarted = co_await backend.start();
    if (!isStarted) {
        throw PrinterTransportException::generic(QStringLiteral("Direct USB backend error (%1 could not start: %2)")
                                                     .arg(_settings.usbBackendProgram, backend.errorString()));
    }
    backend.writeInput(payload);
    const bool hasExited = co_await backend.exitsWithin(_settings.backendExitWait);
    if (!hasExited) {
        // Still printing: the job counts as sent, and a late failure is at least logged.
        backend.keepUntilExit(
            QStringLiteral("⚠️ [UsbPrinterDriver]: the USB backend failed after its job counted as sent"));
        co_return;
    }
    // Reached only when the backend ended within backendExitWait, so its exit code is final.
    if (backend.exitCode() != 0) {
        throw PrinterTransportException::generic(QStringLiteral("Direct USB backend error (exit %1): %2")
                                                     .arg(backend.exitCode())
                                                     .arg(backend.standardError()));
    }
}
