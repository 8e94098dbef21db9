/*
 * Backs the scanner tab by turning the discovery and topology holders' state into texts and flags
 * and by passing its actions on to them. Reads go straight to the holders, and their change
 * signals are relayed as the controller's own. Test slip, drawer pulse and ping are started and
 * left running, while sharing, saving and removing return a task for the caller to await. Those
 * three run in free functions that receive the holders instead of the controller, so none of their
 * steps touches the controller after a suspension.
 */
#include "pos/presentation/screens/printers/printer_hardware_controller.h"

#include "core/utils/detached_task.h"
#include "pos/providers/printer_topology_notifier.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

const QString source = QStringLiteral("PrinterHardwareController");
// How the topology holder words a refused or unreachable sharing change.
const QString sharingFailure = QStringLiteral("Could not update printer sharing: ");

// Awaits the real task and drops its result, so that runDetached gets a task without a value. The
// task is taken by value and so stays in this coroutine's frame until it is done.
template <typename Result> QCoro::Task<> discarding(QCoro::Task<Result> task)
{
    co_await std::move(task);
}

// The topology goes first because the printer it returns, not the one passed in, is what the local
// list stores. The notice still names the printer passed in, so that one must not be moved into
// the first call.
QCoro::Task<QString> registerThenSave(PrinterTopologyNotifier& topology, PrinterDiscoveryNotifier& discovery,
                                      DiscoveredPrinter printer)
{
    const DiscoveredPrinter registered = co_await topology.registerDiscoveredPrinter(printer);
    co_await discovery.savePrinter(registered);
    co_return PrinterHardwareController::savedNoticeFor(printer);
}

// The id is held by value and needed again after the first suspension, so it must not be moved
// into the first call.
QCoro::Task<> removeFromBoth(PrinterTopologyNotifier& topology, PrinterDiscoveryNotifier& discovery, QString id)
{
    co_await discovery.removeSavedPrinter(id);
    co_await topology.removeSavedPrinter(id);
}

// Reads success from the topology's error text once the call is done. "Could not update printer
// sharing: timeout" yields false, while no error, or one that begins differently, yields true. The
// prefix has to match the holder's wording, or a refused change would be reported as taken.
QCoro::Task<bool> shareThrough(PrinterTopologyNotifier& topology, DiscoveredPrinter printer, bool isShared)
{
    // The holder may be destroyed during the wait; the guarded pointer is then null and its state
    // is not read.
    const QPointer<PrinterTopologyNotifier> alive(&topology);
    co_await topology.toggleUsbPrinterSharing(std::move(printer), isShared);
    if (!alive) {
        co_return false;
    }
    const std::optional<QString>& error = alive->state().errorMessage;
    co_return !error || !error->startsWith(sharingFailure);
}

} // namespace

PrinterHardwareController::PrinterHardwareController(PrinterDiscoveryNotifier& discovery,
                                                     PrinterTopologyNotifier& topology, QObject* parent)
    : NotifierBase(parent)
    , _discovery(discovery)
    , _topology(topology)
{
    connect(&_discovery, &NotifierBase::changed, this, &NotifierBase::changed);
    connect(&_topology, &NotifierBase::changed, this, &NotifierBase::changed);
}

const PrinterDiscoveryState& PrinterHardwareController::discovery() const
{
    return _discovery.state();
}

const PrinterTopologyState& PrinterHardwareController::topology() const
{
    return _topology.state();
}

// Any transport other than USB gets the Wi-Fi words.
ScannerCardTexts PrinterHardwareController::scannerTextsFor(PrinterTransportType transport)
{
    if (transport == PrinterTransportType::usb) {
        return {QStringLiteral("DETECT USB PRINTERS"),
                QStringLiteral("Detects plugged-in USB thermal printers and POS hardware cables"),
                QStringLiteral("Detect Connected USB Printers"),
                QStringLiteral("usb"),
                QStringLiteral("Detecting connected USB ports..."),
                false};
    }
    return {QStringLiteral("AUTO-DETECT WI-FI PRINTERS"),
            QStringLiteral("Automatically searches your Wi-Fi for receipt and kitchen printers"),
            QStringLiteral("Search for Printers on Wi-Fi"),
            QStringLiteral("search"),
            QStringLiteral("Searching your Wi-Fi network..."),
            true};
}

// Progress outside the range is clamped first, so 1.5 shows "100%" and -0.2 shows "0%".
QString PrinterHardwareController::percentText(double progress)
{
    // The small allowance keeps a whole percentage computed as 28.999... at 29.
    const double percent = std::floor(std::clamp(progress, 0.0, 1.0) * 100 + 1e-9);
    return QString::number(static_cast<int>(percent)) + QLatin1Char('%');
}

QString PrinterHardwareController::defaultManualAddress(const QString& subnet)
{
    return subnet + QStringLiteral(".201");
}

DiscoveredPrinter PrinterHardwareController::manualPrinter(const QString& addressText, PrinterPaperWidth width)
{
    const QString address = addressText.trimmed();
    DiscoveredPrinter printer;
    printer.id = QStringLiteral("%1:%2").arg(address).arg(manualPort);
    printer.name = manualPrinterName;
    printer.transport = PrinterTransportType::network;
    printer.ipAddress = address;
    printer.port = manualPort;
    printer.paperWidth = width;
    printer.isOnline = true;
    return printer;
}

std::optional<LatencyBadge> PrinterHardwareController::latencyBadgeFor(const DiscoveredPrinter& printer)
{
    // This test comes first, so a printer without a latency gets no badge even when it is offline.
    if (!printer.latencyMs) {
        return std::nullopt;
    }
    if (!printer.isOnline) {
        return LatencyBadge{QStringLiteral("Offline"), false};
    }
    return LatencyBadge{QStringLiteral("%1ms").arg(*printer.latencyMs), true};
}

QString PrinterHardwareController::savedNoticeFor(const DiscoveredPrinter& printer)
{
    return QStringLiteral("Printer \"%1\" saved! Now available in Terminal Roles.").arg(printer.name);
}

// Compares addresses rather than ids, so entries that share an address are busy together.
bool PrinterHardwareController::isBusy(const DiscoveredPrinter& printer) const
{
    return _discovery.state().activeOperationEndpoint == printer.endpointAddress();
}

bool PrinterHardwareController::isSaved(const DiscoveredPrinter& printer) const
{
    if (printer.isSaved) {
        return true;
    }
    const QString endpoint = printer.endpointAddress();
    const QList<DiscoveredPrinter> available = _topology.state().availablePrinters();
    // Matching is by address, since the topology may hold the same device as a separate entry. An
    // entry there with neither a server id nor the saved mark does not count.
    return std::any_of(available.cbegin(), available.cend(), [&endpoint](const DiscoveredPrinter& other) {
        return other.endpointAddress() == endpoint && (other.serverId || other.isSaved);
    });
}

void PrinterHardwareController::selectTransport(PrinterTransportType transport)
{
    _discovery.setSelectedTransport(transport);
}

void PrinterHardwareController::setPaperWidth(PrinterPaperWidth width)
{
    _discovery.setPaperWidth(width);
}

void PrinterHardwareController::startScan()
{
    _discovery.startScan();
}

void PrinterHardwareController::stopScan()
{
    _discovery.stopScan();
}

void PrinterHardwareController::sendTestPrint(const DiscoveredPrinter& printer)
{
    runDetached(discarding(_discovery.sendTestPrint(printer)), source);
}

void PrinterHardwareController::kickDrawer(const DiscoveredPrinter& printer)
{
    runDetached(discarding(_discovery.kickDrawer(printer)), source);
}

void PrinterHardwareController::ping(const DiscoveredPrinter& printer)
{
    runDetached(discarding(_discovery.ping(printer)), source);
}

QCoro::Task<bool> PrinterHardwareController::setSharing(DiscoveredPrinter printer, bool isShared)
{
    return shareThrough(_topology, std::move(printer), isShared);
}

QCoro::Task<QString> PrinterHardwareController::savePrinter(DiscoveredPrinter printer)
{
    return registerThenSave(_topology, _discovery, std::move(printer));
}

QCoro::Task<> PrinterHardwareController::removeSavedPrinter(QString id)
{
    return removeFromBoth(_topology, _discovery, std::move(id));
}
