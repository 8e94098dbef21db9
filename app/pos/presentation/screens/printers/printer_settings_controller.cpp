/*
 * Keeps which printer settings tab is open, and derives the banner and the scanner tab's list
 * texts purely from a discovery state passed in.
 */
#include "pos/presentation/screens/printers/printer_settings_controller.h"

#include "core/utils/detached_task.h"
#include "pos/providers/printer_topology_notifier.h"

// _open is built from the topology and kept as a member, so it lasts as long as the controller
// does.
PrinterSettingsController::PrinterSettingsController(PrinterTopologyNotifier& topology, QObject* parent)
    : Notifier<PrinterSettingsState>({}, parent)
    , _topology(topology)
    , _open(topology)
{
}

void PrinterSettingsController::selectRoles()
{
    // The tab switches before the load is started, so opening it does not depend on how the load
    // ends.
    setState({PrinterSettingsTab::roles});
    runDetached(_topology.loadTopology(), QStringLiteral("PrinterSettingsController"));
}

void PrinterSettingsController::selectScanner()
{
    setState({PrinterSettingsTab::scanner});
}

std::optional<PrinterSettingsBanner> PrinterSettingsController::bannerFor(const PrinterDiscoveryState& discovery)
{
    if (discovery.errorMessage) {
        return PrinterSettingsBanner{*discovery.errorMessage, true};
    }
    if (discovery.statusMessage) {
        return PrinterSettingsBanner{*discovery.statusMessage, false};
    }
    return std::nullopt;
}

ScannerListLayout PrinterSettingsController::scannerListFor(const PrinterDiscoveryState& discovery)
{
    const QString label = discovery.selectedTransport.label();
    ScannerListLayout layout;
    layout.showsManualPairing = discovery.selectedTransport == PrinterTransportType::network;
    if (!discovery.savedPrinters.isEmpty()) {
        layout.savedHeader = QStringLiteral("SAVED LOCAL PRINTERS (%1)").arg(discovery.savedPrinters.size());
    }
    layout.discoveredHeader =
        QStringLiteral("DISCOVERED %1 DEVICES (%2)").arg(label.toUpper()).arg(discovery.discoveredPrinters.size());
    layout.showsScanningMark = discovery.isScanning;
    // A running scan counts as something to show: scanning with 0 printers found gives true, and
    // only an idle, empty list gives false.
    layout.showsDiscoveredCards = discovery.isScanning || !discovery.discoveredPrinters.isEmpty();
    // Both texts are filled in regardless, and showsDiscoveredCards decides whether they are seen.
    layout.emptyTitle = QStringLiteral("No %1 devices discovered yet.").arg(label);
    layout.emptyHint = QStringLiteral("Tap above to search or connect your %1 thermal printer.").arg(label);
    return layout;
}
