/*
 * Publishes printer discovery as one state: scans stream printers in, while coroutines save,
 * forget, ping and test a printer. Each step copies the current state, edits the copy and
 * publishes it. At most one scan is subscribed, and starting, stopping or switching transport
 * first cancels the old one. Coroutines copy the state afresh after a wait, because a scan may
 * have published meanwhile, and publish nothing once disposed.
 */
#include "pos/providers/printer_discovery_notifier.h"

#include "core/state/provider_container.h"
#include "core/utils/detached_task.h"
#include "engine/while_alive.h"
#include "pos/providers/config_provider.h"
#include "pos/services/printer/discovery/printer_discovery_service.h"

#include <QDateTime>

#include <algorithm>
#include <exception>
#include <utility>

namespace {

// The texts of one hardware test, and the service call behind it.
struct HardwareTestRoute {
    QCoro::Task<> (PrinterDiscoveryService::*run)(DiscoveredPrinter) const;
    const char* starting;  // "<endpoint>" follows
    const char* succeeded; // "%1" is the endpoint
    const char* failurePrefix;
};

// The starting and succeeded texts are filled in with arg, while the failure prefix is joined with
// +, so a "%1" inside an error's own text stays as it is.
const HardwareTestRoute testSlipRoute{&PrinterDiscoveryService::sendTestSlip, "Printing test slip to %1...",
                                      "Test slip dispatched successfully to %1!", "Print failed: "};
const HardwareTestRoute drawerPulseRoute{&PrinterDiscoveryService::kickCashDrawer, "Opening cash drawer at %1...",
                                         "Drawer pulse sent to %1!", "Drawer kick failed: "};

bool hasPrinter(const QList<DiscoveredPrinter>& printers, const QString& id)
{
    return std::any_of(printers.cbegin(), printers.cend(), [&id](const DiscoveredPrinter& p) { return p.id == id; });
}

// Every printer with the replacement's id becomes the replacement, in place.
void replaceById(QList<DiscoveredPrinter>& printers, const DiscoveredPrinter& replacement)
{
    // The replacement must not be an element of the same list, since it is read by reference while
    // elements are overwritten. Without a match the list stays as it is.
    std::replace_if(
        printers.begin(), printers.end(), [&replacement](const DiscoveredPrinter& p) { return p.id == replacement.id; },
        replacement);
}

QString textOf(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

PrinterDiscoveryNotifier::PrinterDiscoveryNotifier(PrinterDiscoveryService& service, PrinterLocalStorage storage,
                                                   QObject* parent)
    : Notifier<PrinterDiscoveryState>(PrinterDiscoveryState{}, parent)
    , _service(service)
    , _storage(std::move(storage))
{
}

PrinterDiscoveryNotifier::~PrinterDiscoveryNotifier()
{
    // Covers an owner that never called dispose; after an explicit dispose this does nothing.
    dispose();
}

// There is no co_await in here, so QCoro runs it to the end during the call and the subnet and
// saved printers are in the state when the call returns.
QCoro::Task<> PrinterDiscoveryNotifier::init()
{
    PrinterDiscoveryState next = state();
    next.activeSubnet = _service.resolveActiveSubnet();
    next.savedPrinters = _storage.loadSavedPrinters();
    if (!_isDisposed) {
        setState(std::move(next));
    }
    co_return;
}

void PrinterDiscoveryNotifier::startScan()
{
    stopScan();
    if (_isDisposed) {
        return;
    }
    // Copied after stopScan, which may just have published "Scan stopped."; the texts set below
    // replace it.
    PrinterDiscoveryState next = state();
    const bool isNetworkScan = next.selectedTransport == PrinterTransportType::network;
    next.isScanning = true;
    next.scanProgress = 0.0;
    next.discoveredPrinters.clear();
    next.errorMessage.reset();
    if (isNetworkScan) {
        next.statusMessage =
            QStringLiteral("Scanning %1.1-254 on Port %2...").arg(next.activeSubnet).arg(_service.scanPort());
    } else {
        next.statusMessage = QStringLiteral("Detecting USB connected thermal printers...");
    }
    // Published before subscribing, so the emptied list is in place before the first find is
    // added. Copied rather than moved, because the subnet and transport are read from next again
    // below.
    setState(next);
    if (isNetworkScan) {
        _subscribe(_service.scanSubnet(next.activeSubnet), false);
    } else {
        _subscribe(_service.scanHardwarePrinters(next.selectedTransport), true);
    }
}

void PrinterDiscoveryNotifier::stopScan()
{
    _service.cancelScan();
    _dropSubscription();
    // Without a running scan the texts stay, so "Scan complete" is not overwritten by "Scan
    // stopped." The progress also stays where the scan left it.
    if (!state().isScanning || _isDisposed) {
        return;
    }
    PrinterDiscoveryState next = state();
    next.isScanning = false;
    next.statusMessage = QStringLiteral("Scan stopped.");
    setState(std::move(next));
}

void PrinterDiscoveryNotifier::setSelectedTransport(PrinterTransportType transport)
{
    stopScan();
    if (_isDisposed) {
        return;
    }
    // The list and texts belong to the old transport and are cleared, including the "Scan
    // stopped." that stopScan may just have published. No new scan starts here.
    PrinterDiscoveryState next = state();
    next.selectedTransport = transport;
    next.discoveredPrinters.clear();
    next.statusMessage.reset();
    next.errorMessage.reset();
    setState(std::move(next));
}

// Affects later finds, saves and hardware tests; printers already in the lists keep the width they
// have.
void PrinterDiscoveryNotifier::setPaperWidth(PrinterPaperWidth width)
{
    if (_isDisposed) {
        return;
    }
    PrinterDiscoveryState next = state();
    next.defaultPaperWidth = width;
    setState(std::move(next));
}

QCoro::Task<> PrinterDiscoveryNotifier::savePrinter(DiscoveredPrinter printer)
{
    // The default width of this moment replaces the one the printer came with.
    const DiscoveredPrinter toSave = printer.copyWith(
        {.paperWidth = state().defaultPaperWidth, .isSaved = true, .lastSeen = QDateTime::currentDateTime()});
    co_await whileAlive(this, _storage.savePrinter(toSave));
    // A disposed notifier can still exist, so the flag is checked besides tying the wait to this
    // object.
    if (_isDisposed) {
        co_return;
    }
    PrinterDiscoveryState next = state();
    replaceById(next.discoveredPrinters, toSave);
    next.savedPrinters = _storage.loadSavedPrinters();
    next.statusMessage = QStringLiteral("Printer saved to local favorites.");
    setState(std::move(next));
}

QCoro::Task<> PrinterDiscoveryNotifier::removeSavedPrinter(QString id)
{
    co_await whileAlive(this, _storage.removePrinter(id));
    if (_isDisposed) {
        co_return;
    }
    PrinterDiscoveryState next = state();
    // The printer stays among the scan's results and only loses its saved mark; the saved list is
    // read again from the store.
    for (DiscoveredPrinter& printer : next.discoveredPrinters) {
        if (printer.id == id) {
            printer = printer.copyWith({.isSaved = false});
        }
    }
    next.savedPrinters = _storage.loadSavedPrinters();
    next.statusMessage = QStringLiteral("Printer removed from local favorites.");
    setState(std::move(next));
}

QCoro::Task<PingResult> PrinterDiscoveryNotifier::ping(DiscoveredPrinter printer)
{
    const QString endpoint = printer.endpointAddress();
    // After dispose the ping still runs and its result is returned, but nothing is published.
    if (!_isDisposed) {
        PrinterDiscoveryState next = state();
        next.activeOperationEndpoint = endpoint;
        next.errorMessage.reset();
        setState(std::move(next));
    }
    const PingResult result = co_await whileAlive(this, _service.pingPrinter(printer));
    if (_isDisposed) {
        co_return result;
    }
    const DiscoveredPrinter pinged = printer.copyWith(
        {.isOnline = result.isSuccess, .latencyMs = result.latencyMs, .lastSeen = QDateTime::currentDateTime()});
    PrinterDiscoveryState next = state();
    replaceById(next.discoveredPrinters, pinged);
    // Changes the list in the state only; the store is not written, so the next load of saved
    // printers brings back the stored values.
    replaceById(next.savedPrinters, pinged);
    next.activeOperationEndpoint.reset();
    if (result.isSuccess) {
        next.statusMessage = QStringLiteral("Connected to %1 in %2ms").arg(endpoint).arg(result.latencyMs.value_or(0));
    } else {
        const QString error = result.error.value_or(QString());
        next.statusMessage = QStringLiteral("Failed to connect: ") + error;
        next.errorMessage = error;
    }
    setState(std::move(next));
    co_return result;
}

QCoro::Task<bool> PrinterDiscoveryNotifier::sendTestPrint(DiscoveredPrinter printer)
{
    return _runHardwareTest(std::move(printer), HardwareTest::testSlip);
}

QCoro::Task<bool> PrinterDiscoveryNotifier::kickDrawer(DiscoveredPrinter printer)
{
    return _runHardwareTest(std::move(printer), HardwareTest::drawerPulse);
}

void PrinterDiscoveryNotifier::dispose()
{
    if (_isDisposed) {
        return;
    }
    // Disconnected before the cancel, so nothing the stream emits because of the cancel reaches
    // this notifier.
    _dropSubscription();
    _service.cancelScan();
    _isDisposed = true;
}

void PrinterDiscoveryNotifier::_subscribe(DiscoveredPrinterStreamPtr stream, bool isUsbListing)
{
    // Takes ownership of the stream. The previous one must have been dropped already, which
    // startScan does through stopScan.
    _subscription = std::move(stream);
    DiscoveredPrinterStream* subscription = _subscription.get();
    // Giving this as the lambda's context lets disconnect(this) in _dropSubscription cut it along
    // with the two direct connections.
    connect(subscription, &DiscoveredPrinterStream::printerFound, this,
            [this, isUsbListing](const DiscoveredPrinter& printer) { _onPrinterFound(printer, isUsbListing); });
    connect(subscription, &DiscoveredPrinterStream::progressChanged, this, &PrinterDiscoveryNotifier::_onProgress);
    connect(subscription, &DiscoveredPrinterStream::finished, this, &PrinterDiscoveryNotifier::_onScanFinished);
}

void PrinterDiscoveryNotifier::_onPrinterFound(const DiscoveredPrinter& printer, bool isUsbListing)
{
    PrinterDiscoveryState next = state();
    // A printer reported twice in one scan is kept as first found.
    if (hasPrinter(next.discoveredPrinters, printer.id)) {
        return;
    }
    next.discoveredPrinters.append(printer.copyWith(
        {.paperWidth = next.defaultPaperWidth, .isSaved = hasPrinter(next.savedPrinters, printer.id)}));
    // A USB listing counts as it goes: the third distinct device gives "Detected 3 USB device(s)."
    // A network scan keeps its "Scanning" text until it finishes.
    if (isUsbListing) {
        next.statusMessage = QStringLiteral("Detected %1 USB device(s).").arg(next.discoveredPrinters.size());
    }
    setState(std::move(next));
}

void PrinterDiscoveryNotifier::_onProgress(double fraction)
{
    PrinterDiscoveryState next = state();
    next.scanProgress = fraction;
    setState(std::move(next));
}

void PrinterDiscoveryNotifier::_onScanFinished()
{
    // Runs inside the stream's own finished signal, which works because the stream is destroyed
    // only on the next turn of the loop.
    _dropSubscription();
    PrinterDiscoveryState next = state();
    next.isScanning = false;
    // Set here so that a scan that reported no progress also ends at full.
    next.scanProgress = 1.0;
    next.statusMessage = QStringLiteral("Scan complete. Found %1 printer(s).").arg(next.discoveredPrinters.size());
    setState(std::move(next));
}

// Disconnected first: a stream goes only on the next turn of the loop, and
// must not report to this notifier meanwhile.
void PrinterDiscoveryNotifier::_dropSubscription()
{
    if (_subscription) {
        _subscription->disconnect(this);
        _subscription.reset();
    }
}

QCoro::Task<bool> PrinterDiscoveryNotifier::_runHardwareTest(DiscoveredPrinter printer, HardwareTest test)
{
    // The route is a file-level constant, so the reference stays valid across the wait below.
    const HardwareTestRoute& route = test == HardwareTest::testSlip ? testSlipRoute : drawerPulseRoute;
    const QString endpoint = printer.endpointAddress();
    if (!_isDisposed) {
        PrinterDiscoveryState next = state();
        next.activeOperationEndpoint = endpoint;
        next.errorMessage.reset();
        next.statusMessage = QString::fromUtf8(route.starting).arg(endpoint);
        setState(std::move(next));
    }
    const DiscoveredPrinter target = printer.copyWith({.paperWidth = state().defaultPaperWidth});
    std::optional<QString> failure;
    // The outcome is kept in failure and published after the block, so success and failure share
    // the same disposal check and the same end of the operation.
    try {
        co_await whileAlive(this, (_service.*route.run)(target));
    } catch (const std::exception& error) {
        failure = textOf(error);
    }
    if (_isDisposed) {
        co_return !failure.has_value();
    }
    PrinterDiscoveryState next = state();
    next.activeOperationEndpoint.reset();
    // On failure the "Printing..." or "Opening..." text is removed, leaving only the error, such
    // as "Print failed: " followed by the exception's text.
    if (failure) {
        next.statusMessage.reset();
        next.errorMessage = QString::fromUtf8(route.failurePrefix) + *failure;
    } else {
        next.statusMessage = QString::fromUtf8(route.succeeded).arg(endpoint);
    }
    setState(std::move(next));
    co_return !failure.has_value();
}

const Provider<PrinterDiscoveryService> printerDiscoveryServiceProvider{
    "printerDiscoveryServiceProvider", [](ProviderContainer&) { return std::make_unique<PrinterDiscoveryService>(); }};

const Provider<PrinterDiscoveryNotifier> printerDiscoveryProvider{
    "printerDiscoveryProvider", [](ProviderContainer& container) {
        auto notifier =
            std::make_unique<PrinterDiscoveryNotifier>(container.read(printerDiscoveryServiceProvider),
                                                       PrinterLocalStorage(container.read(sharedPreferencesProvider)));
        // The task is not awaited, as a provider's builder cannot suspend.
        runDetached(notifier->init(), QStringLiteral("PrinterDiscoveryNotifier"));
        return notifier;
    }};
