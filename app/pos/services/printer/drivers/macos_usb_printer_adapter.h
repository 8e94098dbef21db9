#pragma once

#include "pos/services/printer/drivers/usb_print_settings.h"
#include "pos/services/printer/drivers/usb_printer_listing.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// Lists and prints through the platform's print service: `lpr` for a named
// queue, or the USB backend run directly for a "usb://" device URI. Destroyed
// while it waits on one of those programs, it ends that wait at once
// (OwnerGone); the program is killed.
class MacOSUsbPrinterAdapter {
public:
    explicit MacOSUsbPrinterAdapter(UsbPrintSettings settings);

    // Direct devices first, then queues. Never fails: a listing that cannot be
    // run, fails or hangs leaves its printers out.
    QCoro::Task<QList<ListedUsbPrinter>> getUsbPrinters() const;
    // A "usb://" address is taken as a device URI; any other address is looked
    // up in the listing and, when unknown, taken as a queue name.
    QCoro::Task<bool> connect(QString address);
    // Frames the bytes and hands them to the print service. Fails with a state
    // error when nothing is configured, else with a generic error that begins
    // "macOS print failed: ".
    QCoro::Task<> sendBytes(QByteArray bytes);
    bool isConnected() const;
    void disconnect();

private:
    QCoro::Task<std::optional<QString>> _runListing(QString program, QStringList arguments) const;
    QCoro::Task<> _printToQueue(QByteArray payload, QString queueName) const;
    QCoro::Task<> _printToDevice(QByteArray payload, QString deviceUri) const;

    UsbPrintSettings _settings;
    std::optional<QString> _queueName;
    std::optional<QString> _deviceUri;
    // Ends the waits on the programs run for it when it goes (ChildProcess).
    const QObject _lifetime;
};
