#pragma once

#include "pos/services/printer/models/discovered_printer.h"
#include "pos/services/printer/models/printer_topology_response.h"
#include "pos/services/printer/models/terminal_printer_config.h"

#include <QList>
#include <QString>

#include <optional>

// What this terminal knows about its printers: the branch topology, the
// printers saved on this machine and this terminal's printer roles.
struct PrinterTopologyState {
    bool isLoading = false;
    bool isSaving = false;
    std::optional<QString> errorMessage;
    std::optional<QString> statusMessage;
    std::optional<PrinterTopologyResponse> topology;
    TerminalPrinterConfig activeConfig; // in force for printing, and being edited
    QList<DiscoveredPrinter> localSavedPrinters;

    // The branch's printers in their order, then each saved printer that none
    // of them already stands for; a branch printer matched by a saved one with
    // a server id, while it has none, takes that server id.
    QList<DiscoveredPrinter> availablePrinters() const;
    // The available printer whose printer number is the role's, or none.
    std::optional<DiscoveredPrinter> selectedCashierPrinter() const;
    std::optional<DiscoveredPrinter> selectedBaseKitchenPrinter() const;
};
