#pragma once

#include "core/utils/json.h"
#include "pos/services/printer/models/printer_enums.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

// "station_<station id>" and the printer number this terminal uses for that
// station, in the order received.
using StationPrinterList = QList<std::pair<QString, qint64>>;

// The fields TerminalPrinterConfig::copyWith may replace; an empty one keeps the value.
struct TerminalPrinterConfigChanges {
    std::optional<qint64> baseKitchenPrinterId = std::nullopt;
    std::optional<qint64> cashierPrinterId = std::nullopt;
    std::optional<KitchenRoutingMode> kitchenRoutingMode = std::nullopt;
    std::optional<bool> openCashDrawerOnCash = std::nullopt;
    std::optional<StationPrinterList> stationPrinters = std::nullopt;
};

// Which printer serves which role on this terminal. A default-made value is
// the configuration used when none is stored or received.
struct TerminalPrinterConfig {
    std::optional<qint64> cashierPrinterId; // receipts, guest checks, reports, vouchers, credit slips
    bool openCashDrawerOnCash = true;
    KitchenRoutingMode kitchenRoutingMode;
    std::optional<qint64> baseKitchenPrinterId; // single mode's printer, multi mode's catch-all
    StationPrinterList stationPrinters;

    // The ids must be integers and the mode text, else the whole read fails;
    // station entries keep integers and texts of digits and drop the rest.
    static TerminalPrinterConfig fromJson(const Json& json);
    // Absent ids are written as null.
    Json toJson() const;

    TerminalPrinterConfig copyWith(const TerminalPrinterConfigChanges& changes) const;

    // The station list takes no part.
    bool operator==(const TerminalPrinterConfig& other) const;
};
