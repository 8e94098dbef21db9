#pragma once

#include "core/utils/json.h"
#include "pos/services/printer/models/printer_enums.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The fields DiscoveredPrinter::copyWith may replace; an empty one keeps the
// printer's value, so none of them can be cleared through a copy.
struct DiscoveredPrinterChanges {
    std::optional<QString> name = std::nullopt;
    std::optional<PrinterPaperWidth> paperWidth = std::nullopt;
    std::optional<qint64> serverId = std::nullopt;
    std::optional<bool> isOnline = std::nullopt;
    std::optional<qint64> latencyMs = std::nullopt;
    std::optional<bool> isSaved = std::nullopt;
    std::optional<bool> isShared = std::nullopt;
    std::optional<qint64> hostTerminalId = std::nullopt;
    std::optional<QDateTime> lastSeen = std::nullopt;
};

// One printer known to this terminal: found by a scan, listed by the print
// service, typed in, saved locally or supplied by the back end.
struct DiscoveredPrinter {
    QString id; // identity on this terminal: "<address>:<port>", "usb_...", or the back end's id as text
    std::optional<qint64> serverId;
    QString name;
    PrinterTransportType transport;
    QString ipAddress;  // IPv4 address, or for USB the print-service queue or device URI
    qint64 port = 9100; // 0 for USB printers
    PrinterPaperWidth paperWidth;
    bool isOnline = false;
    std::optional<qint64> latencyMs;
    bool isSaved = false;
    bool isShared = false; // a USB printer this terminal shares with the branch
    std::optional<qint64> hostTerminalId;
    bool isDefaultReceipt = false;
    bool isDefaultKitchen = false;
    std::optional<QDateTime> lastSeen; // local time
    std::optional<QString> vendorId;
    std::optional<QString> productId;

    // Reads the local list's records and the back end's printer objects. A
    // value of the wrong kind fails the whole read with the JSON type error;
    // the server id is taken from an integer only, never from text or a real.
    // Every printer read comes back online with no latency.
    static DiscoveredPrinter fromJson(const Json& json);
    // Keys in the local list's order; isOnline and latencyMs are not written.
    Json toJson() const;

    DiscoveredPrinter copyWith(const DiscoveredPrinterChanges& changes) const;

    // "USB (<name>)", with " (Shared)" for a shared one; else "<address>:<port>".
    QString endpointAddress() const;

    // Printers are matched and replaced by id alone throughout printing.
    bool operator==(const DiscoveredPrinter& other) const { return id == other.id; }
};
