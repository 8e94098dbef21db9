/*
 * Drives the printer discovery notifier through network and USB scans, saving, pings and hardware
 * tests, and checks the state it publishes. Printers are sockets on loopback that record what they
 * receive, or ports that refuse; USB devices come from scripted command output. The fixture copies
 * the state at each change signal, so tests can check passing messages and the absence of late
 * changes as well as the final state. The service, the notifier and the storage helpers share one
 * in-memory preferences store, which lets a test save a printer without going through the
 * notifier.
 */
#include "pos/providers/printer_discovery_notifier.h"

#include "core/state/provider_container.h"
#include "core/storage/in_memory_preferences_backend.h"
#include "core/storage/preferences_store.h"
#include "pos/providers/config_provider.h"
#include "pos/repositories/param_case_name.h"
#include "pos/services/printer/discovery/printer_discovery_service.h"
#include "pos/services/printer/discovery/scan_recorder.h"
#include "pos/services/printer/drivers/fake_print_service.h"
#include "support/await.h"
#include "support/capture_printer.h"
#include "support/loopback_sockets.h"
#include "support/qstring_printer.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// The notifier over the real discovery service on loopback: scans cover
// 127.0.0.0/24 only, on a port where nothing listens on the wildcard address.
namespace {

const QString subnet = QStringLiteral("127.0.0");

QHostAddress loopbackHost(int host)
{
    return QHostAddress(QStringLiteral("127.0.0.%1").arg(host));
}

DiscoveredPrinter networkPrinter(quint16 port)
{
    DiscoveredPrinter printer;
    printer.id = QStringLiteral("127.0.0.1:%1").arg(port);
    printer.name = QStringLiteral("Bar");
    printer.ipAddress = QStringLiteral("127.0.0.1");
    printer.port = port;
    printer.latencyMs = 40;
    return printer;
}

class PrinterDiscoveryNotifierTest : public ::testing::Test {
protected:
    PrinterDiscoveryNotifierTest()
    {
        // Connected before init, so the changes of loading are recorded as well; the clear
        // afterwards lets each test start from an empty history.
        QObject::connect(&_notifier, &NotifierBase::changed, &_notifier,
                         [this] { _history.append(_notifier.state()); });
        test::await(_notifier.init());
        _history.clear();
    }

    const PrinterDiscoveryState& state() const { return _notifier.state(); }

    bool waitForScanEnd()
    {
        return test::waitUntil(&_notifier, &NotifierBase::changed, [this] { return !state().isScanning; });
    }

    // A scan of its own on the same service: by its end, any scan the notifier
    // dropped would have reported everything too.
    void runAnotherScan()
    {
        const DiscoveredPrinterStreamPtr scan = _service.scanSubnet(subnet);
        test::ScanRecorder recorder(*scan);
        ASSERT_TRUE(recorder.waitForFinish());
    }

    // The messages in the order they appeared, skipping states without one and repeats in a row:
    // A, A, none, A, B gives A, B. A message that returns after another one is listed again.
    QStringList statusHistory() const
    {
        QStringList texts;
        for (const PrinterDiscoveryState& past : _history) {
            if (past.statusMessage && (texts.isEmpty() || texts.last() != *past.statusMessage)) {
                texts.append(*past.statusMessage);
            }
        }
        return texts;
    }

    // Members are built in the order declared, and later ones use earlier ones: the service takes
    // the port and the print settings, the notifier takes the service and the preferences. Keep
    // this order when adding a member. The port object stays a member so that it is held for the
    // whole test.
    const test::RefusingPort _portHeld = test::portWithoutWildcardListener(loopbackHost(254));
    const quint16 _port = _portHeld.port();
    test::FakePrintService _printService;
    InMemoryPreferencesBackend _backend;
    std::unique_ptr<PreferencesStore> _preferences = test::await(PreferencesStore::open(_backend));
    PrinterDiscoveryService _service{
        {.resolveActiveSubnet = [] { return subnet; }, .scanPort = _port, .usb = _printService.settings()}};
    PrinterDiscoveryNotifier _notifier{_service, PrinterLocalStorage(*_preferences)};
    QList<PrinterDiscoveryState> _history;
};

TEST_F(PrinterDiscoveryNotifierTest, TheProviderBuildsTheNotifierOnTheServiceAndLoadsItAtOnce)
{
    // Saved before the container builds its notifier, which has to find the printer while loading.
    test::await(PrinterLocalStorage(*_preferences).savePrinter(networkPrinter(_port)));
    ProviderContainer container;
    container.overrideWithValue(sharedPreferencesProvider, *_preferences);
    container.overrideWith(printerDiscoveryServiceProvider, [](ProviderContainer&) {
        return std::make_unique<PrinterDiscoveryService>(
            PrinterDiscoverySettings{.resolveActiveSubnet = [] { return QStringLiteral("127.0.5"); }});
    });

    // Nothing is awaited between this read and the checks, so the subnet and the saved list must
    // be in the state by the time the provider returns.
    const PrinterDiscoveryNotifier& notifier = container.read(printerDiscoveryProvider);

    // This subnet differs from the fixture's 127.0.0, so it can only come from the overridden
    // service.
    EXPECT_EQ(notifier.state().activeSubnet, "127.0.5");
    ASSERT_EQ(notifier.state().savedPrinters.size(), 1);
    EXPECT_EQ(notifier.state().savedPrinters[0].id, networkPrinter(_port).id);
}

TEST_F(PrinterDiscoveryNotifierTest, ANetworkScanListsWhatAnswersWithTheDefaultWidthAndSavedMarks)
{
    test::CapturePrinter bar(loopbackHost(7), _port);
    test::CapturePrinter kitchen(loopbackHost(200), _port);
    const QString kitchenId = QStringLiteral("127.0.0.200:%1").arg(_port);
    DiscoveredPrinter savedKitchen = networkPrinter(_port);
    // Only the id is changed; the address stays 127.0.0.1. The saved mark on host 200 therefore
    // has to be matched by id.
    savedKitchen.id = kitchenId;
    test::await(PrinterLocalStorage(*_preferences).savePrinter(savedKitchen));
    // The printer was saved past the notifier, which had already loaded in the fixture's
    // constructor, so it has to load again to know of it.
    test::await(_notifier.init());
    _notifier.setPaperWidth(PrinterPaperWidth::mm58);

    _notifier.startScan();
    // These checks run before the event loop gets a turn: startScan itself has to set the flag,
    // the progress and the message.
    ASSERT_TRUE(state().isScanning);
    EXPECT_EQ(state().scanProgress, 0.0);
    EXPECT_EQ(state().statusMessage, QStringLiteral("Scanning 127.0.0.1-254 on Port %1...").arg(_port));
    ASSERT_TRUE(waitForScanEnd());

    EXPECT_EQ(state().activeSubnet, subnet);
    EXPECT_EQ(state().scanProgress, 1.0);
    EXPECT_EQ(state().statusMessage, "Scan complete. Found 2 printer(s).");
    ASSERT_EQ(state().discoveredPrinters.size(), 2);
    // Host 7 comes before host 200, and only the latter was saved, so one list shows both an
    // unmarked and a marked printer.
    EXPECT_EQ(state().discoveredPrinters[0].ipAddress, "127.0.0.7");
    EXPECT_FALSE(state().discoveredPrinters[0].isSaved);
    EXPECT_EQ(state().discoveredPrinters[1].id, kitchenId);
    EXPECT_TRUE(state().discoveredPrinters[1].isSaved);
    for (const DiscoveredPrinter& found : state().discoveredPrinters) {
        EXPECT_EQ(found.paperWidth, PrinterPaperWidth::mm58);
    }
}

TEST_F(PrinterDiscoveryNotifierTest, StoppingAScanEndsItAtOnceAndNothingOfItArrivesLater)
{
    test::CapturePrinter bar(loopbackHost(7), _port);
    _notifier.stopScan();
    EXPECT_TRUE(_history.isEmpty()) << "stopping while idle changes nothing";

    _notifier.startScan();
    _notifier.stopScan();
    // Counted after the stop, so the "Scan stopped." change is included and whatever the dropped
    // scan still delivers would raise the number.
    const qsizetype changesAtStop = _history.size();
    runAnotherScan();

    EXPECT_FALSE(state().isScanning);
    EXPECT_EQ(state().statusMessage, "Scan stopped.");
    EXPECT_TRUE(state().discoveredPrinters.isEmpty());
    EXPECT_EQ(_history.size(), changesAtStop);
}

TEST_F(PrinterDiscoveryNotifierTest, SwitchingToUsbClearsTheListAndTheListingCountsItsDevices)
{
    test::CapturePrinter bar(loopbackHost(7), _port);
    // The two scripted listings name one device each, under different names, so both have to be
    // read to arrive at two printers.
    _printService.setUsbBackend({.standardOutput = "direct usb://EPSON/TM-T20II?serial=X1 \"EPSON TM-T20II\"\n"});
    _printService.setLpstat({.standardOutput = "Kitchen_Printer\n"});
    _notifier.startScan();
    ASSERT_TRUE(waitForScanEnd());
    ASSERT_EQ(state().discoveredPrinters.size(), 1);
    _notifier.setSelectedTransport(PrinterTransportType::usb);
    EXPECT_TRUE(state().discoveredPrinters.isEmpty());
    // The network scan had left its "Scan complete" message behind; switching has to remove that
    // along with the list.
    EXPECT_FALSE(state().statusMessage.has_value());
    EXPECT_FALSE(state().errorMessage.has_value());
    // Dropping the network scan's states leaves only the USB messages for the comparison below.
    _history.clear();

    _notifier.startScan();
    ASSERT_TRUE(waitForScanEnd());

    // The counts are running totals, 1 after the first listing and 2 after the second, and the
    // closing message repeats the last total.
    EXPECT_EQ(statusHistory(),
              (QStringList{"Detecting USB connected thermal printers...", "Detected 1 USB device(s).",
                           "Detected 2 USB device(s).", "Scan complete. Found 2 printer(s)."}));
    ASSERT_EQ(state().discoveredPrinters.size(), 2);
    EXPECT_EQ(state().discoveredPrinters[1].id, "usb_0_0_Kitchen_Printer");
}

TEST_F(PrinterDiscoveryNotifierTest, SavingAndRemovingKeepBothListsInStep)
{
    test::CapturePrinter bar(loopbackHost(7), _port);
    _notifier.startScan();
    ASSERT_TRUE(waitForScanEnd());
    // A copy taken before the width is changed. The saved record must still get 58 mm, so saving
    // applies the width chosen now, not the one the printer was found with.
    const DiscoveredPrinter found = state().discoveredPrinters.value(0);
    _notifier.setPaperWidth(PrinterPaperWidth::mm58);

    test::await(_notifier.savePrinter(found));

    EXPECT_EQ(state().statusMessage, "Printer saved to local favorites.");
    ASSERT_EQ(state().savedPrinters.size(), 1);
    EXPECT_EQ(state().savedPrinters[0].paperWidth, PrinterPaperWidth::mm58);
    // Read through a second storage object on the same preferences, which shows that the width was
    // written and not just kept in the notifier's state.
    EXPECT_EQ(PrinterLocalStorage(*_preferences).loadSavedPrinters().value(0).paperWidth, PrinterPaperWidth::mm58);
    EXPECT_TRUE(state().discoveredPrinters[0].isSaved);

    test::await(_notifier.removeSavedPrinter(found.id));

    EXPECT_EQ(state().statusMessage, "Printer removed from local favorites.");
    EXPECT_TRUE(state().savedPrinters.isEmpty());
    EXPECT_FALSE(state().discoveredPrinters[0].isSaved);
}

TEST_F(PrinterDiscoveryNotifierTest, APingMarksThePrinterAndSaysHowItWent)
{
    test::CapturePrinter printer;
    const test::RefusingPort refusing;
    DiscoveredPrinter reachable = networkPrinter(printer.port());
    DiscoveredPrinter unreachable = networkPrinter(refusing.port());
    // Only the refusing printer is saved, so the single saved record checked at the end can be
    // changed by the failed ping alone.
    test::await(_notifier.savePrinter(unreachable));

    const PingResult answered = test::await(_notifier.ping(reachable));
    // Kept now, because the second ping replaces the status message.
    const QString answeredStatus = state().statusMessage.value_or(QString());
    const PingResult refused = test::await(_notifier.ping(unreachable));

    EXPECT_TRUE(answered.isSuccess);
    EXPECT_EQ(
        answeredStatus,
        QStringLiteral("Connected to 127.0.0.1:%1 in %2ms").arg(printer.port()).arg(answered.latencyMs.value_or(-1)));
    EXPECT_FALSE(refused.isSuccess);
    EXPECT_EQ(state().statusMessage, "Failed to connect: " + refused.error.value_or(QString()));
    EXPECT_EQ(state().errorMessage, refused.error);
    EXPECT_TRUE(refused.error.value_or(QString()).startsWith("SocketException: "));
    EXPECT_FALSE(state().activeOperationEndpoint.has_value());
    ASSERT_EQ(state().savedPrinters.size(), 1);
    EXPECT_FALSE(state().savedPrinters[0].isOnline);
    // The saved record takes over the latency of the failed ping, whatever that holds, in place of
    // the earlier 40.
    EXPECT_EQ(state().savedPrinters[0].latencyMs, refused.latencyMs);
}

// The two hardware tests, each against a printer that answers and one that refuses.
struct HardwareTestCase {
    const char* name;
    // True runs kickDrawer, false sendTestPrint.
    bool isDrawerPulse;
    bool isReachable;
    QString startingText;  // "%1" is the endpoint
    QString finishedText;  // status on success
    QString failurePrefix; // error on failure

    // GoogleTest finds this function by argument lookup and prints the case's name instead of its
    // raw bytes.
    friend void PrintTo(const HardwareTestCase& example, std::ostream* out) { *out << example.name; }
};

class HardwareTest : public PrinterDiscoveryNotifierTest, public ::testing::WithParamInterface<HardwareTestCase> { };

TEST_P(HardwareTest, ShowsItsProgressThenItsOutcome)
{
    const HardwareTestCase& example = GetParam();
    test::CapturePrinter printer;
    const test::RefusingPort refusing;
    const DiscoveredPrinter target = networkPrinter(example.isReachable ? printer.port() : refusing.port());
    const QString endpoint = target.endpointAddress();

    // The task is held without being awaited: a QCoro task runs at once up to its first
    // suspension, so the endpoint and the starting message must already be visible in the next two
    // checks.
    QCoro::Task<bool> running = example.isDrawerPulse ? _notifier.kickDrawer(target) : _notifier.sendTestPrint(target);
    EXPECT_EQ(state().activeOperationEndpoint, endpoint);
    EXPECT_EQ(state().statusMessage, example.startingText.arg(endpoint));
    const bool isSent = test::await(std::move(running));

    EXPECT_EQ(isSent, example.isReachable);
    EXPECT_FALSE(state().activeOperationEndpoint.has_value());
    if (example.isReachable) {
        EXPECT_EQ(state().statusMessage, example.finishedText.arg(endpoint));
        EXPECT_FALSE(state().errorMessage.has_value());
        // The result alone would not show that anything was sent; the printer has to have received
        // bytes.
        EXPECT_FALSE(test::await(printer.nextJob()).isEmpty());
    } else {
        // On failure the starting message has to go, so that the error does not stand beside
        // "Printing test slip to ...".
        EXPECT_FALSE(state().statusMessage.has_value());
        EXPECT_TRUE(state().errorMessage.value_or(QString()).startsWith(example.failurePrefix + "SocketException: "))
            << state().errorMessage.value_or(QString()).toStdString();
    }
}

// Each case leaves the text it does not use empty: a success has no failure prefix, a refusal no
// finished text. A refused slip, for example, must report an error starting with "Print failed:
// SocketException: ".
INSTANTIATE_TEST_SUITE_P(
    Tests, HardwareTest,
    ::testing::Values(HardwareTestCase{"test slip sent", false, true, "Printing test slip to %1...",
                                       "Test slip dispatched successfully to %1!", ""},
                      HardwareTestCase{"test slip refused", false, false, "Printing test slip to %1...", "",
                                       "Print failed: "},
                      HardwareTestCase{"drawer pulse sent", true, true, "Opening cash drawer at %1...",
                                       "Drawer pulse sent to %1!", ""},
                      HardwareTestCase{"drawer pulse refused", true, false, "Opening cash drawer at %1...", "",
                                       "Drawer kick failed: "}),
    test::paramCaseName<HardwareTestCase>);

TEST_F(PrinterDiscoveryNotifierTest, AfterDisposeLateResultsChangeNothing)
{
    test::CapturePrinter bar(loopbackHost(7), _port);
    // A listener with a full backlog leaves the connection attempt hanging, so the ping is still
    // under way when the notifier is disposed.
    const test::FullBacklogListener neverAnswers;
    _notifier.startScan();
    QCoro::Task<PingResult> ping = _notifier.ping(networkPrinter(neverAnswers.port()));
    // Counted before dispose, so dispose itself may not publish a change either.
    const qsizetype changesAtDispose = _history.size();

    _notifier.dispose();
    // The ping still runs to its end and gives its caller a result; it just may not touch the
    // state any more.
    const PingResult late = test::await(std::move(ping));
    runAnotherScan();

    EXPECT_FALSE(late.isSuccess);
    EXPECT_EQ(_history.size(), changesAtDispose);
    EXPECT_TRUE(state().discoveredPrinters.isEmpty());
}

} // namespace
