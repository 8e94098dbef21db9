#pragma once

#include "core/state/notifier.h"
#include "pos/providers/printer_discovery_notifier.h"
#include "pos/providers/printer_topology_notifier.h"

#include <QString>

#include <optional>

enum class PrinterSettingsTab { roles = 0, scanner = 1 };

struct PrinterSettingsState {
    PrinterSettingsTab selectedTab = PrinterSettingsTab::roles;

    bool operator==(const PrinterSettingsState&) const = default;
};

// The one line under the tabs: the discovery's error, else its status.
struct PrinterSettingsBanner {
    QString text;
    bool isError = false;

    bool operator==(const PrinterSettingsBanner&) const = default;
};

// What the scanner tab lists below its controls, from the discovery state.
struct ScannerListLayout {
    bool showsManualPairing = false;
    std::optional<QString> savedHeader; // none: no saved printers, no section
    QString discoveredHeader;
    bool showsScanningMark = false;
    bool showsDiscoveredCards = false; // else the empty-state box
    QString emptyTitle;
    QString emptyHint;

    bool operator==(const ScannerListLayout&) const = default;
};

// The printer settings sheet without a window: which tab is open, and what
// the banner and the scanner tab's lists show. Every opening starts on the
// roles tab; the discovery and topology holders outlive it. While it lives the
// topology is loaded only when the sheet asks, so roles being edited stay.
class PrinterSettingsController : public Notifier<PrinterSettingsState> {
    Q_OBJECT

public:
    static inline const QString title = QStringLiteral("HARDWARE & PRINTERS");
    static inline const QString subtitle = QStringLiteral("Role Assignments & Peripheral Routing");
    static inline const QString rolesTabLabel = QStringLiteral("TERMINAL ROLES");
    static inline const QString scannerTabLabel = QStringLiteral("HARDWARE SCANNER");

    // `topology` must outlive the controller.
    explicit PrinterSettingsController(PrinterTopologyNotifier& topology, QObject* parent = nullptr);

    // Opens the roles tab and reloads the topology without waiting, also when
    // the roles tab is already open.
    void selectRoles();
    void selectScanner();

    static std::optional<PrinterSettingsBanner> bannerFor(const PrinterDiscoveryState& discovery);
    static ScannerListLayout scannerListFor(const PrinterDiscoveryState& discovery);

private:
    PrinterTopologyNotifier& _topology;
    const PrinterTopologyNotifier::SettingsOpen _open;
};
