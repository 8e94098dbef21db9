#include "pos/services/printer/models/printer_topology_response.h"

#include "core/utils/json_read.h"

namespace {

// The map elements of a list member, each through `read`; elements that are
// no map are skipped, and a member that is no list gives none.
template <typename Record> QList<Record> readMaps(const Json& json, const char* key, Record (*read)(const Json&))
{
    QList<Record> records;
    const Json* list = JsonRead::find(json, key);
    if (list == nullptr || !list->is_array()) {
        return records;
    }
    for (const Json& element : *list) {
        if (element.is_object()) {
            records.append(read(element));
        }
    }
    return records;
}

// The back end also sends its shared, cashier and kitchen printers. Nothing
// keeps them, but they are read all the same: a malformed one makes the
// topology as unreadable as a malformed available printer does.
void checkDiscardedPrinters(const Json& json)
{
    static_cast<void>(readMaps(json, "shared_printers", DiscoveredPrinter::fromJson));
    for (const char* role : {"cashier", "kitchen"}) {
        const Json* printer = JsonRead::find(json, role);
        if (printer != nullptr && printer->is_object() && JsonRead::find(*printer, "id") != nullptr) {
            static_cast<void>(DiscoveredPrinter::fromJson(*printer));
        }
    }
}

} // namespace

PrinterTopologyResponse PrinterTopologyResponse::fromJson(const Json& json)
{
    PrinterTopologyResponse topology;
    topology.availablePrinters = readMaps(json, "available_printers", DiscoveredPrinter::fromJson);
    checkDiscardedPrinters(json);
    topology.prepStations = readMaps(json, "prep_stations", PrepStationModel::fromJson);
    const Json* config = JsonRead::find(json, "terminal_config");
    if (config != nullptr && config->is_object()) {
        topology.terminalConfig = TerminalPrinterConfig::fromJson(*config);
    }
    return topology;
}
