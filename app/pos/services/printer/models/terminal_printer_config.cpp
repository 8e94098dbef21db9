/*
 * Reads, writes and edits the assignment of printers to this terminal's roles. Reading accepts two
 * names for the cashier printer while writing uses only "cashier_printer_id", so a configuration
 * read under the other name is saved under this one. Station entries are filtered on the way in
 * and written back as plain integers.
 */
#include "pos/services/printer/models/terminal_printer_config.h"

#include "core/utils/json_read.h"

using namespace JsonRead;

namespace {

// Integers are taken, texts that read as an integer are taken as that integer,
// every other value is dropped; a member that is no map gives none.
StationPrinterList readStationPrinters(const Json& json)
{
    StationPrinterList stations;
    const Json* map = find(json, "station_printers");
    if (map == nullptr || !map->is_object()) {
        return stations;
    }
    for (const auto& [key, value] : map->items()) {
        std::optional<qint64> printerId;
        if (value.is_number_integer()) {
            printerId = toInt(value);
        } else if (value.is_string()) {
            // The text "12" gives 12; a text that is no integer leaves the id empty, and the entry
            // is dropped below without failing the read.
            printerId = parseDecimalInteger(toText(value));
        }
        if (printerId) {
            stations.append({QString::fromStdString(key), *printerId});
        }
    }
    return stations;
}

} // namespace

TerminalPrinterConfig TerminalPrinterConfig::fromJson(const Json& json)
{
    TerminalPrinterConfig config;
    config.cashierPrinterId = readOptionalInt(json, {"cashier_printer_id", "receipt_printer_id"});
    // The drawer opens on cash unless the configuration says otherwise, matching the field's own
    // default.
    config.openCashDrawerOnCash = readBool(json, "open_cash_drawer_on_cash", true);
    config.kitchenRoutingMode = KitchenRoutingMode::fromString(readOptionalString(json, "kitchen_routing_mode"));
    config.baseKitchenPrinterId = readOptionalInt(json, "base_kitchen_printer_id");
    config.stationPrinters = readStationPrinters(json);
    return config;
}

Json TerminalPrinterConfig::toJson() const
{
    // Starting from an empty object makes a configuration without stations write {} and not null.
    // If a key occurs twice in the list, the later entry wins.
    Json stations = Json::object();
    for (const auto& [key, printerId] : stationPrinters) {
        stations[key.toStdString()] = printerId;
    }
    Json json;
    json["cashier_printer_id"] = cashierPrinterId;
    json["open_cash_drawer_on_cash"] = openCashDrawerOnCash;
    json["kitchen_routing_mode"] = kitchenRoutingMode.wireValue();
    json["base_kitchen_printer_id"] = baseKitchenPrinterId;
    json["station_printers"] = std::move(stations);
    return json;
}

// An empty change means "keep", so an assigned printer id can be replaced here but not cleared;
// clearing one needs a direct assignment to the field.
TerminalPrinterConfig TerminalPrinterConfig::copyWith(const TerminalPrinterConfigChanges& changes) const
{
    TerminalPrinterConfig copy = *this;
    copy.baseKitchenPrinterId = changes.baseKitchenPrinterId ? changes.baseKitchenPrinterId : baseKitchenPrinterId;
    copy.cashierPrinterId = changes.cashierPrinterId ? changes.cashierPrinterId : cashierPrinterId;
    copy.kitchenRoutingMode = changes.kitchenRoutingMode.value_or(kitchenRoutingMode);
    copy.openCashDrawerOnCash = changes.openCashDrawerOnCash.value_or(openCashDrawerOnCash);
    copy.stationPrinters = changes.stationPrinters.value_or(stationPrinters);
    return copy;
}

bool TerminalPrinterConfig::operator==(const TerminalPrinterConfig& other) const
{
    // Two configurations that differ only in their station printers compare equal, so this cannot
    // be used to detect an edit to the stations.
    return cashierPrinterId == other.cashierPrinterId && openCashDrawerOnCash == other.openCashDrawerOnCash
        && kitchenRoutingMode == other.kitchenRoutingMode && baseKitchenPrinterId == other.baseKitchenPrinterId;
}
