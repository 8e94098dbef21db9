#pragma once

#include "core/utils/json.h"
#include "pos/services/printer/models/discovered_printer.h"
#include "pos/services/printer/models/prep_station_model.h"
#include "pos/services/printer/models/terminal_printer_config.h"

#include <QList>

// The branch's printers, its preparation stations and this terminal's
// printer roles, as the back end's topology answer gives them.
struct PrinterTopologyResponse {
    QList<DiscoveredPrinter> availablePrinters;
    QList<PrepStationModel> prepStations; // in the order received
    TerminalPrinterConfig terminalConfig;

    // List elements that are no map are skipped; a record of the wrong kind
    // inside one fails the whole topology.
    static PrinterTopologyResponse fromJson(const Json& json);
};
