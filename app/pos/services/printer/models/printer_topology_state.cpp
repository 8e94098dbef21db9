/*
 * Merges the branch's printers with those saved on this machine and finds the printer behind each
 * stored role. Both role lookups rebuild the merged list on each call and compare printer numbers,
 * so they follow changes to the topology, the saved list or the active configuration at once.
 */
#include "pos/services/printer/models/printer_topology_state.h"

#include "pos/services/printer/models/printer_number.h"

#include <algorithm>

static bool standsFor(const DiscoveredPrinter& saved, const DiscoveredPrinter& listed)
{
    // The saved id is tested first, since two absent ids would otherwise compare equal.
    if (saved.serverId && listed.serverId == saved.serverId) {
        return true;
    }
    if (!saved.id.isEmpty() && listed.id == saved.id) {
        return true;
    }
    // The port too: one print server can hold several printers on one address.
    return !saved.ipAddress.isEmpty() && listed.transport == saved.transport && listed.ipAddress == saved.ipAddress
        && listed.port == saved.port;
}

static std::optional<DiscoveredPrinter> printerNumbered(const QList<DiscoveredPrinter>& printers,
                                                        const std::optional<qint64>& number)
{
    if (!number) {
        return std::nullopt;
    }
    // The first match wins, so a branch printer comes before an appended saved one with the same
    // number.
    const auto found = std::find_if(printers.cbegin(), printers.cend(), [&number](const DiscoveredPrinter& printer) {
        return PrinterNumber::of(printer) == *number;
    });
    return found != printers.cend() ? std::optional(*found) : std::nullopt;
}

QList<DiscoveredPrinter> PrinterTopologyState::availablePrinters() const
{
    QList<DiscoveredPrinter> printers = topology ? topology->availablePrinters : QList<DiscoveredPrinter>{};
    for (const DiscoveredPrinter& saved : localSavedPrinters) {
        const auto match = std::find_if(printers.begin(), printers.end(),
                                        [&saved](const DiscoveredPrinter& listed) { return standsFor(saved, listed); });
        // An appended printer takes part in the next searches, so saved duplicates collapse too.
        // Filling in a server id changes the match's printer number to that id.
        if (match == printers.end()) {
            printers.append(saved);
        } else if (saved.serverId && !match->serverId) {
            *match = match->copyWith({.serverId = saved.serverId});
        }
    }
    return printers;
}

std::optional<DiscoveredPrinter> PrinterTopologyState::selectedCashierPrinter() const
{
    return printerNumbered(availablePrinters(), activeConfig.cashierPrinterId);
}

std::optional<DiscoveredPrinter> PrinterTopologyState::selectedBaseKitchenPrinter() const
{
    return printerNumbered(availablePrinters(), activeConfig.baseKitchenPrinterId);
}
