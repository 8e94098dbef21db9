#pragma once

#include "core/state/notifier_base.h"
#include "pos/providers/printer_discovery_notifier.h"
#include "pos/services/printer/models/printer_topology_state.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class PrinterTopologyNotifier;

// The automatic scan card's words for one transport.
struct ScannerCardTexts {
    QString title;
    QString subtitle;
    QString startLabel;
    QString startIcon;
    QString searchingText;
    bool showsPercent = false; // a USB listing has no measure of progress

    bool operator==(const ScannerCardTexts&) const = default;
};

// The reachability badge of a printer card.
struct LatencyBadge {
    QString text;
    bool isOnline = false;

    bool operator==(const LatencyBadge&) const = default;
};

// The scanner tab's controls without a window: what they show of the
// discovery and topology holders, and the calls behind their buttons. Holds
// no state of its own; `changed` follows both holders.
class PrinterHardwareController : public NotifierBase {
    Q_OBJECT

public:
    static constexpr int manualPort = 9100;
    static inline const QString manualPrinterName = QStringLiteral("Kitchen / Counter Printer");

    // Both holders must outlive the controller.
    PrinterHardwareController(PrinterDiscoveryNotifier& discovery, PrinterTopologyNotifier& topology,
                              QObject* parent = nullptr);

    const PrinterDiscoveryState& discovery() const;
    const PrinterTopologyState& topology() const;

    static ScannerCardTexts scannerTextsFor(PrinterTransportType transport);
    // The whole part of the percentage: 0.379 shows "37%", 0.996 "99%".
    static QString percentText(double progress);
    static QString defaultManualAddress(const QString& subnet);
    // The printer the manual card pairs, built afresh from the typed text,
    // which is trimmed and not otherwise checked.
    static DiscoveredPrinter manualPrinter(const QString& addressText, PrinterPaperWidth width);
    static std::optional<LatencyBadge> latencyBadgeFor(const DiscoveredPrinter& printer);
    static QString savedNoticeFor(const DiscoveredPrinter& printer);

    // A test slip, drawer pulse or ping runs on the printer's address.
    bool isBusy(const DiscoveredPrinter& printer) const;
    // Saved here, or listed by the topology with a server id or as saved.
    bool isSaved(const DiscoveredPrinter& printer) const;

    void selectTransport(PrinterTransportType transport);
    void setPaperWidth(PrinterPaperWidth width);
    void startScan();
    void stopScan();
    // Started and left running; the banner tells the outcome.
    void sendTestPrint(const DiscoveredPrinter& printer);
    void kickDrawer(const DiscoveredPrinter& printer);
    void ping(const DiscoveredPrinter& printer);

    // Shares a USB printer with the branch, or stops sharing it; yields
    // whether the back end took the change.
    QCoro::Task<bool> setSharing(DiscoveredPrinter printer, bool isShared);

    // Registers the printer (kept locally when the back end is out of reach),
    // then saves what came back in the local list; yields the notice to show.
    // Runs to its end even if the controller goes first.
    QCoro::Task<QString> savePrinter(DiscoveredPrinter printer);
    // From the local list, then from the topology's saved printers.
    QCoro::Task<> removeSavedPrinter(QString id);

private:
    PrinterDiscoveryNotifier& _discovery;
    PrinterTopologyNotifier& _topology;
};
