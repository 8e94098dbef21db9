#pragma once

#include <QList>
#include <QString>

#include <optional>

// One printer the print service offers: a USB device its backend lists, or
// one of its queues.
struct ListedUsbPrinter {
    QString name = {};
    QString queueName = {};                          // the device URI, or the queue name
    std::optional<QString> deviceUri = std::nullopt; // direct devices only
    int vendorId = 0;                                // real USB identifiers are not read
    int productId = 0;
    bool hasPermission = true;
    bool isDirectUsb = false;

    bool operator==(const ListedUsbPrinter&) const = default;
};

namespace UsbPrinterListing {

// The printers of one listing: the "direct usb://" lines of the device
// listing's output, then the queue names of `lpstat -e`, each address taken
// once. A listing that did not run, or failed, is none.
QList<ListedUsbPrinter> fromOutputs(const std::optional<QString>& deviceListing,
                                    const std::optional<QString>& queueListing);

} // namespace UsbPrinterListing
