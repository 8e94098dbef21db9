#pragma once

#include "pos/services/printer/models/discovered_printer.h"
#include "pos/services/printer/models/printer_enums.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The outcome of one print attempt. It has three shapes, each made by its own
// constructor; the bytes are the exact stream that was sent (or meant to be),
// kept so that the same document can be sent again, and never changed.
class PrintDispatchResult {
public:
    static PrintDispatchResult success(std::optional<QString> jobTitle, DiscoveredPrinter printer, QByteArray rawBytes,
                                       PrinterRoleSlot slot);
    static PrintDispatchResult failure(QString error, PrinterRoleSlot slot,
                                       std::optional<DiscoveredPrinter> printer = std::nullopt,
                                       std::optional<QByteArray> rawBytes = std::nullopt,
                                       std::optional<QString> jobTitle = std::nullopt);
    // No printer holds the role: not a printer fault, so no failure dialog.
    static PrintDispatchResult notConfigured(QString jobTitle, QString error, PrinterRoleSlot slot);

    bool isSuccess() const { return _isSuccess; }
    const std::optional<QString>& error() const { return _error; }
    const std::optional<DiscoveredPrinter>& printer() const { return _printer; }
    PrinterRoleSlot slot() const { return _slot; }
    const std::optional<QByteArray>& rawBytes() const { return _rawBytes; }
    const std::optional<QString>& jobTitle() const { return _jobTitle; }
    bool isNotConfigured() const { return _isNotConfigured; }

private:
    PrintDispatchResult() = default;

    bool _isSuccess = false;
    std::optional<QString> _error;
    std::optional<DiscoveredPrinter> _printer;
    PrinterRoleSlot _slot;
    std::optional<QByteArray> _rawBytes;
    std::optional<QString> _jobTitle;
    bool _isNotConfigured = false;
};
