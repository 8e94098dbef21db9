/*
 * Drives the whole printer settings sheet by taps, with real notifiers, listeners on loopback
 * addresses that stand for printers, and a test back end. The fixture pushes a register page onto
 * a navigator and opens the sheet over it; widgets are found by object name, and results are read
 * from the screen, from the recorded requests or from the bytes a printer received. Work goes on
 * after a tap, so tests wait for a notifier's change, a notice or a print job before they check. A
 * sheet must be closed with close() before open() shows the next one.
 */
#include "pos/presentation/screens/printers/printer_settings_sheet.h"

#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_badge.h"
#include "core/controls/kestro_drop_down.h"
#include "core/theme/app_theme.h"
#include "pos/presentation/screens/printers/discovered_printer_card.h"
#include "pos/presentation/screens/printers/printer_hardware_controller.h"
#include "pos/presentation/screens/printers/printer_settings_fixture.h"
#include "pos/presentation/screens/printers/station_category_picker_modal.h"
#include "pos/presentation/screens/root/screen_entries.h"
#include "pos/providers/catalog_notifier.h"
#include "pos/providers/printer_discovery_notifier.h"
#include "pos/providers/printer_dispatch_provider.h"
#include "pos/providers/printer_topology_notifier.h"
#include "pos/services/printer/discovery/printer_discovery_service.h"
#include "pos/services/printer/discovery/scan_recorder.h"
#include "pos/services/printer/dispatch/printer_order_dispatcher.h"
#include "pos/services/printer/encoders/escpos_test_encoder.h"
#include "pos/services/printer/models/printer_number.h"
#include "pos/services/printer/printer_local_storage.h"
#include "support/await.h"
#include "support/capture_printer.h"
#include "support/loopback.h"
#include "support/loopback_sockets.h"
#include "support/next_turn.h"
#include "support/qstring_printer.h"
#include "support/tap.h"
#include "support/wait_until.h"
#include "support/wheel.h"
#include "ui/navigator.h"
#include "ui/page_route.h"
#include "ui/snack_bar.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <utility>

namespace {

const QByteArray wake("\x18\x1b\x40", 3); // what the network driver sends on connecting
const QString configPath = QStringLiteral("/printers/terminal-config");

// A listener of kind T on the manual card's fixed port, at an address of
// 127.0.1.0/24 (outside every scanned subnet) that no other suite holds.
template <typename T> std::unique_ptr<T> onPort9100()
{
    for (int host = 2; host < 255; ++host) {
        try {
            return std::make_unique<T>(QHostAddress(QStringLiteral("127.0.1.%1").arg(host)), 9100);
        } catch (const std::runtime_error&) {
            // Held by another suite: try the next address.
        }
    }
    // Reached only when all 253 addresses from 2 to 254 refused.
    throw std::runtime_error("no free 127.0.1.x address on port 9100");
}

// A notice is a new child of the navigator: each new child wakes the waits for one.
class ChildAddedPulse : public QObject {
public:
    // Single shot, so several children added in one turn restart the same timer and cause one
    // wake-up.
    ChildAddedPulse() { pulse.setSingleShot(true); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded) {
            // Delayed to the next turn because Qt sends ChildAdded while the child may still be
            // under construction, before its labels can be found.
            pulse.start(0);
        }
        // The event is only watched: it goes on to the navigator as usual.
        return QObject::eventFilter(watched, event);
    }

    QTimer pulse;
};

// A navigator window with the register as its first page, plus the helpers that open the sheet and
// find, tap and read what is on it.
class PrinterSettingsSheetTest : public test::PrinterSettingsFixture {
protected:
    PrinterSettingsSheetTest()
    {
        AppTheme::light().apply(_navigator);
        _navigator.resize(1024, 900);
        _navigator.push(new PageRoute(_screen));
        _navigator.show();
        _navigator.installEventFilter(&_childAdded);
    }

    ~PrinterSettingsSheetTest() override
    {
        // A test that ends in the middle of a scan would otherwise tear the fixture down around
        // it.
        if (discovery().state().isScanning) {
            discovery().stopScan();
        }
    }

    void open()
    {
        // The task runs for as long as the sheet is open and is kept so that close() can wait for
        // its end.
        _closed.emplace(read(printerSettingsSheetEntry).show(_screen));
        ASSERT_NE(sheet(), nullptr);
    }

    void close()
    {
        test::tap(child<QWidget>("printerSettingsClose"));
        // Waiting for the task that open() started makes sure that the sheet has finished closing
        // before the test goes on, for instance to restart the terminal.
        test::await(std::move(*_closed));
        _closed.reset();
    }

    PrinterSettingsSheet* sheet() const
    {
        // Looks only at the topmost route, so it returns null when no sheet is open or another
        // route lies over it.
        return _navigator.topRoute()->findChild<PrinterSettingsSheet*>(QStringLiteral("printerSettingsSheet"));
    }

    // The one child of that name still on screen (replaced ones may wait for deletion).
    template <typename T> T* child(const QString& name, QWidget* within = nullptr) const
    {
        settle();
        // Without a host the topmost route is searched, so a picker opened over the sheet is
        // searched instead of the sheet.
        QWidget* host = within != nullptr ? within : _navigator.topRoute();
        for (T* found : host->findChildren<T*>(name)) {
            // Visibility is judged relative to the host, which leaves out folded parts and widgets
            // that are hidden while they wait to be deleted.
            if (found->isVisibleTo(host)) {
                return found;
            }
        }
        // Marks the test as failed without stopping it; the caller receives null.
        ADD_FAILURE() << "no visible " << name.toStdString();
        return nullptr;
    }

    template <typename T> T* child(const char* name, QWidget* within = nullptr) const
    {
        return child<T>(QString::fromLatin1(name), within);
    }

    void pick(const char* choice, qint64 number) const
    {
        QComboBox* box = child<QComboBox>(choice);
        // Choices are matched by the printer number stored as item data, not by their text, and a
        // number that is not on offer stops the helper with a message.
        const int index = box->findData(QVariant::fromValue<qint64>(number));
        ASSERT_GE(index, 0) << choice << " offers no printer " << number;
        box->setCurrentIndex(index);
    }

    std::optional<qint64> chosen(const char* choice) const
    {
        const QVariant number = child<QComboBox>(choice)->currentData();
        // An entry without data stands for no printer and comes back as nullopt.
        return number.isValid() ? std::optional<qint64>(number.toLongLong()) : std::nullopt;
    }

    // The counterpart of child() for checks that something is absent: a missing or hidden widget
    // gives false and no failure.
    bool isShown(const char* name) const
    {
        settle();
        const QList<QWidget*> found = sheet()->findChildren<QWidget*>(QString::fromLatin1(name));
        return std::any_of(found.cbegin(), found.cend(),
                           [this](QWidget* widget) { return widget->isVisibleTo(sheet()); });
    }

    QString bannerText() const
    {
        QWidget* banner = sheet()->findChild<QWidget*>(QStringLiteral("printerSettingsBanner"));
        // A missing banner and a hidden one both read as empty text.
        if (banner == nullptr || !banner->isVisibleTo(sheet())) {
            return {};
        }
        return banner->findChild<QLabel*>(QStringLiteral("printerSettingsBannerText"))->text();
    }

    // Widgets added to a shown layout show from the next turn of the event loop.
    static void settle() { test::runPostedEvents(); }

    QStringList cardIds() const
    {
        settle();
        QStringList ids;
        // All cards share one object name, so the printerId property is what tells them apart.
        for (QWidget* card : sheet()->findChildren<QWidget*>(QStringLiteral("printerCard"))) {
            if (card->isVisibleTo(sheet())) {
                ids.append(card->property("printerId").toString());
            }
        }
        return ids;
    }

    QWidget* cardOf(const QString& printerId) const
    {
        settle();
        for (QWidget* card : sheet()->findChildren<QWidget*>(QStringLiteral("printerCard"))) {
            if (card->isVisibleTo(sheet()) && card->property("printerId").toString() == printerId) {
                return card;
            }
        }
        ADD_FAILURE() << "no card for " << printerId.toStdString();
        return nullptr;
    }

    bool hasNotice(const QString& text) const
    {
        // Searches the whole navigator, since notices are its own children and not part of the
        // sheet's route. The text has to match exactly.
        const QList<SnackBar*> notices = _navigator.findChildren<SnackBar*>();
        return std::any_of(notices.cbegin(), notices.cend(), [&text](SnackBar* notice) {
            const QList<QLabel*> labels = notice->findChildren<QLabel*>();
            return std::any_of(labels.cbegin(), labels.cend(),
                               [&text](QLabel* label) { return label->text() == text; });
        });
    }

    bool waitForNotice(const QString& text)
    {
        return test::waitUntil(&_childAdded.pulse, &QTimer::timeout, [this, &text] { return hasNotice(text); });
    }

    bool waitForScanEnd()
    {
        return test::waitUntil(&discovery(), &NotifierBase::changed,
                               [this] { return !discovery().state().isScanning; });
    }

    // A scan of its own to its end: by then a dropped scan would have
    // reported everything it was going to.
    void runAnotherScan()
    {
        // Goes to the service directly, past the notifier, so its finds never reach the screen.
        // Whatever appears there afterwards comes from the scan that was dropped.
        const DiscoveredPrinterStreamPtr scan = read(printerDiscoveryServiceProvider).scanSubnet(scannedSubnet);
        test::ScanRecorder recorder(*scan);
        ASSERT_TRUE(recorder.waitForFinish());
    }

    void typeManualAddress(const QString& address)
    {
        // The address field is folded away until the header is tapped, so this expects a card that
        // is still folded.
        test::tap(child<QWidget>("manualPairingHeader"));
        child<QLineEdit>("manualIpInput")->setText(address);
    }

    // Declared before the navigator it watches, and so destroyed after it.
    ChildAddedPulse _childAdded;
    Navigator _navigator;
    QLabel* _screen = new QLabel(QStringLiteral("register"));
    // Set between open() and close(); being the last member, it is destroyed before the navigator.
    std::optional<QCoro::Task<>> _closed;
};

// Two capture printers of the branch and one station without a printer of its own.
class RolesOnTheSheet : public PrinterSettingsSheetTest {
protected:
    // Runs in the constructor's body, when both capture printers already exist and their ports can
    // go into the topology.
    RolesOnTheSheet() { serveBranch(); }

    void serveBranch()
    {
        const Json stations = Json::array({{{"id", 1},
                                            {"name", "Hot Kitchen"},
                                            {"category_ids", {1, 2}},
                                            {"category_names", {"Karahi & Handi", "BBQ"}}}});
        // Each printer points at the port of its own capture printer. The empty object at the end
        // means that the terminal starts without any saved roles.
        serveTopology({branchPrinter(21, "Counter", _counter.port()), branchPrinter(22, "Grill", _grill.port())},
                      stations, Json::object());
    }

    test::CapturePrinter _counter;
    test::CapturePrinter _grill;
};

TEST_F(RolesOnTheSheet, ChoicesSavedOnTheRolesTabReachTheBackEndAndAreShownAfterARestart)
{
    loadedTopology();
    open();
    pick("cashierPrinterChoice", 21);
    // Station routing comes first, as the base kitchen and station choices made next belong to it.
    test::tap(child<QWidget>("multiRoutingSegment"));
    pick("baseKitchenPrinterChoice", 22);
    pick("stationPrinterChoice_1", 21);
    // Clears the log of everything that opening and choosing caused.
    takeRequestLog();

    test::tap(child<QWidget>("saveRolesButton"));

    ASSERT_TRUE(waitForNotice(QStringLiteral("Terminal printer roles configured and saved!")));
    const QList<test::RecordedRequest> saves = _backend.requestsTo(QStringLiteral("POST"), configPath);
    ASSERT_EQ(saves.size(), 1);
    const Json body = saves[0].json();
    // An absent key falls back to a null Json, so it fails the comparison instead of throwing.
    EXPECT_EQ(body.value("cashier_printer_id", Json()), Json(21));
    EXPECT_EQ(body.value("kitchen_routing_mode", Json()), Json("multi"));
    EXPECT_EQ(body.value("base_kitchen_printer_id", Json()), Json(22));
    // Stations are keyed by "station_" and their id, so station 1 on printer 21 becomes
    // {"station_1": 21}.
    EXPECT_EQ(body.value("station_printers", Json()), (Json{{"station_1", 21}}));

    close();
    // After a restart and a fresh load the choices cannot be left over in a widget or a notifier;
    // they have to come from what was saved.
    restartTerminal();
    loadedTopology();
    open();
    EXPECT_EQ(chosen("cashierPrinterChoice"), 21);
    EXPECT_EQ(chosen("baseKitchenPrinterChoice"), 22);
    EXPECT_EQ(chosen("stationPrinterChoice_1"), 21);
}

TEST_F(RolesOnTheSheet, RolesSavedOfflineSaySoAndAreSentOnceTheBackEndAnswers)
{
    loadedTopology();
    open();
    // Cut off only after the sheet has opened, so the drop-downs already offer the branch's
    // printers.
    disconnectBackend();
    pick("cashierPrinterChoice", 22);

    test::tap(child<QWidget>("saveRolesButton"));

    ASSERT_TRUE(waitForNotice(QStringLiteral("Terminal printer roles saved locally (offline).")));
    reconnectBackend();
    takeRequestLog();
    // Tapping the roles tab reloads the topology, and it is this contact with the back end that
    // sends the waiting roles.
    test::tap(child<QWidget>("terminalRolesTab"));
    ASSERT_TRUE(_backend.waitForRequests(QStringLiteral("POST"), configPath));
    EXPECT_EQ(_backend.requestsTo(QStringLiteral("POST"), configPath)[0].json().value("cashier_printer_id", Json()),
              Json(22));
    // Exactly these two, in this order: the topology is read first, then the roles are sent once.
    EXPECT_EQ(takeRequestLog(), QStringList({"GET /printers/topology", "POST /printers/terminal-config"}));
}

// Declared ahead because the case below names the fixture, while the fixture needs the case as its
// parameter type.
class WheelOverAClosedDropDown;

// A closed drop-down on a page taller than its window: where the wheel turns.
struct WheelCase {
    const char* name;
    // Holds a member function of the fixture. Calling it with the fixture builds the page and
    // returns the drop-down together with the area that should scroll.
    std::function<std::pair<QComboBox*, QScrollArea*>(WheelOverAClosedDropDown&)> place;
};

void PrintTo(const WheelCase& wheelCase, std::ostream* out)
{
    *out << wheelCase.name;
}

class WheelOverAClosedDropDown : public RolesOnTheSheet, public ::testing::WithParamInterface<WheelCase> {
public:
    // A plain drop-down, its second reason chosen, amid a long page.
    std::pair<QComboBox*, QScrollArea*> plainPage()
    {
        // Not needed by the page itself, but the test compares the terminal's active configuration
        // before and after.
        loadedTopology();
        auto* page = new QWidget();
        auto* column = new QVBoxLayout(page);
        // With 600 above and 1200 below, the column is far taller than the 400 high window, so
        // there is room to scroll.
        column->addSpacing(600);
        auto* reasons = new KestroDropDown(page);
        reasons->addItems({QStringLiteral("Bank deposit"), QStringLiteral("Petty cash"), QStringLiteral("Supplier")});
        // The middle of three entries: a wheel turn in either direction would have a neighbour to
        // change to.
        reasons->setCurrentIndex(1);
        column->addWidget(reasons);
        column->addSpacing(1200);
        _plainPage.setWidget(page);
        AppTheme::light().apply(_plainPage);
        _plainPage.resize(480, 400);
        _plainPage.show();
        settle();
        return {reasons, &_plainPage};
    }

    // The hot kitchen's station printer under station routing, on a sheet
    // too short for the whole roles tab.
    std::pair<QComboBox*, QScrollArea*> stationPrinter()
    {
        // Lower than the 900 of the fixture, so that the roles tab has to scroll.
        _navigator.resize(1024, 600);
        loadedTopology();
        open();
        test::tap(child<QWidget>("multiRoutingSegment"));
        pick("stationPrinterChoice_1", 22);
        return {child<QComboBox>("stationPrinterChoice_1"), child<QScrollArea>("printerSettingsContent")};
    }

private:
    // A member, because the returned pointers lead into it and are used after plainPage() has
    // returned.
    QScrollArea _plainPage;
};

TEST_P(WheelOverAClosedDropDown, ScrollsThePageAndNeverChangesTheChoiceFocusedOrNot)
{
    const auto [dropDown, page] = GetParam().place(*this);
    const QString choice = dropDown->currentText();
    const TerminalPrinterConfig config = topology().state().activeConfig;
    const QScrollBar* scroll = page->verticalScrollBar();
    // On a page that fits its window the scroll checks below would say nothing.
    ASSERT_GT(scroll->maximum(), 0) << "the page has nothing to scroll";
    // First without focus, then with it, since a drop-down could treat the wheel differently in
    // the two states.
    dropDown->clearFocus();

    test::turnWheelOver(dropDown, 1);
    EXPECT_GT(scroll->value(), 0);
    // The wheel must not give focus to what it passes over either.
    EXPECT_FALSE(dropDown->hasFocus());
    dropDown->setFocus();
    test::turnWheelOver(dropDown, -1);
    // A second turn back makes sure the top is reached; the bar stops at 0, so one turn too many
    // does no harm.
    test::turnWheelOver(dropDown, -1);
    EXPECT_EQ(scroll->value(), 0);

    EXPECT_EQ(dropDown->currentText(), choice);
    // Compared as well as the text, so a change that reached the configuration would be noticed
    // even if the label stayed.
    EXPECT_TRUE(topology().state().activeConfig == config);
}

// The names are plain letters, as the lambda uses them as the ends of the test names.
INSTANTIATE_TEST_SUITE_P(Pages, WheelOverAClosedDropDown,
                         ::testing::Values(WheelCase{"plainDropDown", &WheelOverAClosedDropDown::plainPage},
                                           WheelCase{"stationPrinter", &WheelOverAClosedDropDown::stationPrinter}),
                         [](const ::testing::TestParamInfo<WheelCase>& row) { return std::string(row.param.name); });

// The seed branch: station 2 "Drinks Bar" prepares category 4, "Drinks".
TEST_F(PrinterSettingsSheetTest, SaveRoutingSendsTheChosenCategoriesAndTheReloadShowsThem)
{
    // The chips come from the catalogue, so without it there would be no chip 3 to tap.
    test::await(read(catalogProvider).loadCatalog());
    loadedTopology();
    open();

    test::tap(child<QWidget>("assignCategoriesButton_2"));
    test::tap(child<QWidget>("categoryChip_3"));
    test::tap(child<QWidget>("saveRoutingButton"));

    ASSERT_TRUE(_backend.waitForRequests(QStringLiteral("POST"), QStringLiteral("/printers/2/routing")));
    const QList<test::RecordedRequest> routing =
        _backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/printers/2/routing"));
    // The station's own category 4 stays in front and the newly tapped 3 is added behind it.
    EXPECT_EQ(routing[0].json().value("category_ids", Json()), Json::array({4, 3}));
    // Waits for the reload that follows the save; the badges would otherwise still show the old
    // categories.
    ASSERT_TRUE(test::waitUntil(&topology(), &NotifierBase::changed, [this] {
        const auto& stations = topology().state().topology->prepStations;
        return stations.size() == 2 && stations[1].categoryNames.contains(QStringLiteral("Breads"));
    }));
    QWidget* station = child<QWidget>("stationCard_2");
    QStringList pills;
    // Collects every badge inside the card, so an extra or repeated category would make the list
    // differ.
    for (QWidget* pill : station->findChildren<QWidget*>()) {
        if (auto* badge = qobject_cast<KestroBadge*>(pill)) {
            pills.append(badge->text());
        }
    }
    EXPECT_EQ(pills, QStringList({"Breads", "Drinks"})); // in the catalogue's order
}

TEST_F(PrinterSettingsSheetTest, AScanOfTheLoopbackSubnetListsItsPrintersAndCountsThem)
{
    // Two hosts far apart in the scanned subnet, on the one port the confined discovery tries.
    test::CapturePrinter bar(scannedHost(7), _scanPort);
    test::CapturePrinter kitchen(scannedHost(200), _scanPort);
    open();
    test::tap(child<QWidget>("hardwareScannerTab"));

    test::tap(child<QWidget>("startScanButton"));
    ASSERT_TRUE(discovery().state().isScanning);
    ASSERT_TRUE(waitForScanEnd());

    EXPECT_EQ(discovery().state().scanProgress, 1.0);
    // Looked up without child(), which would demand that the label is still on screen once the
    // scan is over.
    EXPECT_EQ(sheet()->findChild<QLabel*>(QStringLiteral("scanPercent"))->text(), "100%");
    EXPECT_EQ(bannerText(), "Scan complete. Found 2 printer(s).");
    // The address 7 is expected before 200, each id being the address with the scan port.
    EXPECT_EQ(
        cardIds(),
        QStringList({QStringLiteral("127.0.0.7:%1").arg(_scanPort), QStringLiteral("127.0.0.200:%1").arg(_scanPort)}));
    EXPECT_EQ(child<QLabel>("discoveredPrintersHeader")->text(), "DISCOVERED WI-FI / ETHERNET DEVICES (2)");
}

// A full-backlog listener on one scanned address holds each scan open for
// its probe's time-out, so the taps land while the scan runs.
TEST_F(PrinterSettingsSheetTest, StopSearchAndTheTransportChipEndARunningScanForGood)
{
    const struct {
        const char* name;
        const char* control;
        // Stopping leaves a message, while tapping the chip leaves no banner at all, even though
        // the network was already the chosen transport.
        QString banner;
    } cases[] = {{"Stop Search", "stopScanButton", QStringLiteral("Scan stopped.")},
                 {"transport chip", "networkTransportChip", QString()}};
    test::FullBacklogListener holder(scannedHost(9), _scanPort);
    // A real printer late in the subnet: if a dropped scan went on, its card would appear and the
    // check for no cards would fail.
    test::CapturePrinter late(scannedHost(250), _scanPort);
    open();
    test::tap(child<QWidget>("hardwareScannerTab"));
    for (const auto& stop : cases) {
        test::tap(child<QWidget>("startScanButton"));
        // The tap must start the scan at once, or the control tapped next would have nothing to
        // end.
        ASSERT_TRUE(discovery().state().isScanning) << stop.name;

        test::tap(child<QWidget>(stop.control));

        EXPECT_FALSE(discovery().state().isScanning) << stop.name;
        // Gives the dropped scan time to report. Only after that do the unchanged banner and the
        // missing cards mean that it ended for good.
        runAnotherScan();
        EXPECT_EQ(bannerText(), stop.banner) << stop.name;
        EXPECT_TRUE(cardIds().isEmpty()) << stop.name;
        // The button to start is back, which the next round of the loop relies on.
        EXPECT_NE(child<QWidget>("startScanButton"), nullptr) << stop.name;
    }
}

TEST_F(PrinterSettingsSheetTest, TheManualCardPrintsKicksAndSavesOfflineThenServesBothRolesAfterARestart)
{
    // The manual card offers no port field, so the printer has to listen on 9100 itself.
    const std::unique_ptr<test::CapturePrinter> manual = onPort9100<test::CapturePrinter>();
    const QString address = manual->address().toString();
    // The number the printer gets while it has no server id: the hash of its address followed by
    // ":9100".
    const qint64 number = PrinterNumber::stableHash(address + QStringLiteral(":9100"));
    test::await(read(catalogProvider).loadCatalog());
    loadedTopology();
    open();
    test::tap(child<QWidget>("hardwareScannerTab"));
    // Typed with a space on each side, which must not reach the address or the id.
    typeManualAddress(QStringLiteral(" %1 ").arg(address));

    test::tap(child<QWidget>("manualTestPrintButton"));
    // Each job is taken before the next tap, so slip and drawer pulse cannot be mistaken for each
    // other.
    const QByteArray slip = test::await(manual->nextJob());
    test::tap(child<QWidget>("manualTestDrawerButton"));
    const QByteArray pulse = test::await(manual->nextJob());

    EXPECT_TRUE(slip.startsWith(wake));
    EXPECT_TRUE(slip.contains(address.toLatin1()));
    // The pulse is compared byte for byte: nothing may be printed along with the drawer command.
    EXPECT_EQ(pulse, wake + EscPosTestEncoder::generateCashDrawerKick());
    EXPECT_EQ(bannerText(), QStringLiteral("Drawer pulse sent to %1:9100!").arg(address));

    // Saved without the back end, the printer keeps its derived number, which the choices below
    // are looked up by.
    disconnectBackend();
    test::tap(child<QWidget>("manualSavePrinterButton"));
    ASSERT_TRUE(
        waitForNotice(QStringLiteral("Printer \"Kitchen / Counter Printer\" saved! Now available in Terminal Roles.")));

    test::tap(child<QWidget>("terminalRolesTab"));
    // The tap started a reload that cannot succeed now; choosing waits until it is over.
    ASSERT_TRUE(test::waitUntil(&topology(), &NotifierBase::changed, [this] { return !topology().state().isLoading; }));
    pick("cashierPrinterChoice", number);
    pick("stationPrinterChoice_1", number);
    test::tap(child<QWidget>("saveRolesButton"));
    ASSERT_TRUE(waitForNotice(QStringLiteral("Terminal printer roles saved locally (offline).")));
    close();

    // The back end knows nothing of this printer, so after the restart its roles can only come
    // from what the terminal stored.
    restartTerminal();
    loadedTopology();
    open();
    EXPECT_EQ(chosen("cashierPrinterChoice"), number);
    EXPECT_EQ(chosen("stationPrinterChoice_1"), number);
    close();

    // Just enough of a sale for a receipt, to show that the restored cashier role really prints.
    CheckoutResult sale;
    sale.orderId = 1001;
    sale.orderNumber = QStringLiteral("INV-1001");
    sale.paymentMethod = QStringLiteral("card");
    sale.total = 1200;
    EXPECT_TRUE(test::await(read(printerOrderDispatcherProvider).print(CheckoutPrintJob{sale, PrintOrderType::receipt}))
                    .isSuccess());
    EXPECT_TRUE(test::await(manual->nextJob()).contains("INV-1001"));
    // And a kitchen round for the other role, which must arrive at the same printer as a station
    // docket.
    CartItem karahi;
    karahi.lineId = QStringLiteral("karahi");
    karahi.name = QStringLiteral("Chicken Karahi");
    karahi.quantity = 1;
    FireBatchResult round;
    round.orderId = 1001;
    round.orderNumber = QStringLiteral("INV-1001");
    round.items = {karahi};
    test::await(read(printerOrderDispatcherProvider).print(KitchenFirePrintJob{round, QStringLiteral("T4")}));
    // The returned result is not looked at; the docket that arrives is the proof.
    const QByteArray docket = test::await(manual->nextJob());
    EXPECT_TRUE(docket.contains("STATION: HOT KITCHEN"));
    // The docket prints item names in capitals.
    EXPECT_TRUE(docket.contains("CHICKEN KARAHI"));
}

TEST_F(PrinterSettingsSheetTest, APingWhereNothingListensShowsOfflineAndTheFailure)
{
    DiscoveredPrinter silent = branchPrinter(31, "Silent", test::closedPort());
    // The id is rewritten to match the closed port, because cards are found by it.
    silent.id = QStringLiteral("127.0.0.1:%1").arg(silent.port);
    // Without a server id it is a printer of this terminal only.
    silent.serverId.reset();
    test::await(discovery().savePrinter(silent));
    open();
    test::tap(child<QWidget>("hardwareScannerTab"));

    test::tap(child<QWidget>("pingButton", cardOf(silent.id)));

    // Waiting for the end of the operation alone could succeed before the ping had begun, as no
    // endpoint is active then either; the error shows that it ran.
    ASSERT_TRUE(test::waitUntil(&discovery(), &NotifierBase::changed, [this] {
        return !discovery().state().activeOperationEndpoint && discovery().state().errorMessage.has_value();
    }));
    EXPECT_EQ(child<KestroBadge>("latencyBadge", cardOf(silent.id))->text(), "Offline");
    EXPECT_FALSE(bannerText().isEmpty());
    EXPECT_EQ(bannerText(), *discovery().state().errorMessage);
    // Both texts are set after a failure, and the banner shows the error. The status is the same
    // error behind "Failed to connect: ".
    EXPECT_EQ(*discovery().state().statusMessage, QStringLiteral("Failed to connect: ") + bannerText());
}

// Against the private print scheduler scripts/test starts, whose one queue
// copies each job into a capture file.
TEST_F(PrinterSettingsSheetTest, UsbDetectionListsThePrintQueueAndItsTestPrintReachesIt)
{
    const QString captureFile = qEnvironmentVariable("KESTRO_TEST_CUPS_CAPTURE_FILE");
    if (captureFile.isEmpty() || qEnvironmentVariableIsEmpty("CUPS_SERVER")) {
        // On CI a missing scheduler fails the test, so it cannot go unnoticed there; elsewhere the
        // test is skipped.
        if (qEnvironmentVariable("CI") == QStringLiteral("true")) {
            FAIL() << "no private print-service scheduler: run the tests through scripts/test";
        }
        GTEST_SKIP() << "no private print-service scheduler: run the tests through scripts/test";
    }
    // Removes what an earlier run left, so that the file's existence below means a job of this
    // run.
    QFile::remove(captureFile);
    open();
    test::tap(child<QWidget>("hardwareScannerTab"));
    test::tap(child<QWidget>("usbTransportChip"));
    // Pairing by address belongs to the network, so the USB view has no manual card.
    EXPECT_FALSE(isShown("manualPrinterPairingCard"));
    EXPECT_EQ(child<QLabel>("discoveredPrintersHeader")->text(), "DISCOVERED USB DEVICES (0)");

    test::tap(child<QWidget>("startScanButton"));
    ASSERT_TRUE(waitForScanEnd());
    ASSERT_EQ(discovery().state().discoveredPrinters.size(), 1);
    // Copied, because the list belongs to the notifier and may change while the test print runs.
    const DiscoveredPrinter queue = discovery().state().discoveredPrinters[0];
    EXPECT_EQ(queue.name, "Kestro Test Queue");
    test::tap(child<QWidget>("testPrintButton", cardOf(queue.id)));

    // Watches the directory, since a file that does not exist yet cannot be watched.
    QFileSystemWatcher watcher({QFileInfo(captureFile).path()});
    ASSERT_TRUE(test::waitUntil(&watcher, &QFileSystemWatcher::directoryChanged,
                                [&captureFile] { return QFile::exists(captureFile); }));
    ASSERT_TRUE(test::waitUntil(&discovery(), &NotifierBase::changed,
                                [this] { return !discovery().state().activeOperationEndpoint; }));
    QFile job(captureFile);
    ASSERT_TRUE(job.open(QIODevice::ReadOnly));
    const QByteArray framing("\x1b\x40\x18\x1c\x2e", 5);
    const QByteArray bytes = job.readAll();
    EXPECT_TRUE(bytes.startsWith(framing));
    // The same bytes are expected at the end as at the start, so a slip that was cut short fails.
    EXPECT_TRUE(bytes.endsWith(framing));
    EXPECT_TRUE(bytes.contains("HARDWARE DIAGNOSTIC SLIP"));
    // For a USB printer this field holds a name and not a network address, and the slip prints it.
    EXPECT_TRUE(bytes.contains(queue.ipAddress.toLatin1()));
}

TEST_F(PrinterSettingsSheetTest, ClosingTheSheetLeavesARunningScanRunningAndReopensOnTheRolesTab)
{
    // Keeps the scan open for the time-out of its probe, long enough to close and reopen the sheet
    // meanwhile.
    test::FullBacklogListener holder(scannedHost(9), _scanPort);
    open();
    test::tap(child<QWidget>("hardwareScannerTab"));
    test::tap(child<QWidget>("startScanButton"));
    ASSERT_TRUE(discovery().state().isScanning);

    close();
    // The scan belongs to the notifier, not to the sheet, so it goes on without one.
    ASSERT_TRUE(discovery().state().isScanning);
    open();

    // The selected tab belongs to the sheet and starts over, although the scanner tab was showing
    // when it closed.
    EXPECT_TRUE(child<QAbstractButton>("terminalRolesTab")->isChecked());
    EXPECT_NE(child<QWidget>("roleAssignmentView"), nullptr);
    test::tap(child<QWidget>("hardwareScannerTab"));
    ASSERT_TRUE(discovery().state().isScanning);
    // Returning to the scanner tab has to pick up the running scan and offer to stop it.
    EXPECT_NE(child<QWidget>("stopScanButton"), nullptr);
    EXPECT_NE(child<QWidget>("scanningMark"), nullptr);
    // The scan also has to reach its end after its first sheet is gone.
    EXPECT_TRUE(waitForScanEnd());
}

TEST_F(PrinterSettingsSheetTest, ASavedPrinterThatDoesNotReadLeavesTheOthersListed)
{
    DiscoveredPrinter patio = branchPrinter(41, "Patio", 9100);
    patio.id = QStringLiteral("127.0.0.41:9100");
    patio.serverId.reset();
    // Three entries: one that is no JSON, one that is JSON but not an object, and one that reads.
    // The two bad ones come first, so stopping at the first failure would lose the good one.
    test::await(preferences().setStringList(
        PrinterLocalStorage::preferenceKey,
        {QStringLiteral("{not json"), QStringLiteral("[1, 2]"), QString::fromStdString(patio.toJson().dump())}));
    open();
    // The stored list is read after opening, so the test waits until something is in it.
    ASSERT_TRUE(test::waitUntil(&discovery(), &NotifierBase::changed,
                                [this] { return !discovery().state().savedPrinters.isEmpty(); }));

    test::tap(child<QWidget>("hardwareScannerTab"));

    EXPECT_EQ(cardIds(), QStringList{patio.id});
    EXPECT_EQ(child<QLabel>("savedPrintersHeader")->text(), "SAVED LOCAL PRINTERS (1)");
}

TEST_F(PrinterSettingsSheetTest, EachTabIsBuiltAfreshAndTheTransportDecidesTheManualCardAndTheWords)
{
    open();
    test::tap(child<QWidget>("hardwareScannerTab"));
    // An address other than the default, to show later that the card did not keep it.
    typeManualAddress(QStringLiteral("127.0.1.9"));

    test::tap(child<QWidget>("usbTransportChip"));
    EXPECT_FALSE(isShown("manualPrinterPairingCard"));
    EXPECT_EQ(child<QLabel>("discoveredPrintersHeader")->text(), "DISCOVERED USB DEVICES (0)");
    test::tap(child<QWidget>("networkTransportChip"));
    EXPECT_FALSE(isShown("manualIpInput")); // a new card, its guide folded
    test::tap(child<QWidget>("manualPairingHeader"));
    EXPECT_EQ(child<QLineEdit>("manualIpInput")->text(), "127.0.0.201");
    EXPECT_EQ(child<QLabel>("discoveredPrintersHeader")->text(), "DISCOVERED WI-FI / ETHERNET DEVICES (0)");

    test::tap(child<QWidget>("terminalRolesTab"));
    // Changing tabs removes the scanner view instead of leaving it next to the roles.
    EXPECT_FALSE(isShown("printerScannerTab"));
    EXPECT_TRUE(isShown("roleAssignmentView"));
}

// A full-backlog listener on the manual address keeps the test slip's connect
// waiting for its time-out: the card's actions wait with it.
TEST_F(PrinterSettingsSheetTest, TheManualCardWaitsWhileATestRunsOnItsAddress)
{
    const std::unique_ptr<test::FullBacklogListener> silent = onPort9100<test::FullBacklogListener>();
    open();
    test::tap(child<QWidget>("hardwareScannerTab"));
    // This is the address the listener holds, so the card's endpoint and the running operation's
    // endpoint are the same.
    typeManualAddress(silent->address().toString());

    test::tap(child<QWidget>("manualTestPrintButton"));

    ASSERT_TRUE(discovery().state().activeOperationEndpoint.has_value());
    // Only the button that was tapped shows progress; the other actions on that address are
    // disabled.
    EXPECT_TRUE(child<KestroAsyncButton>("manualTestPrintButton")->isLoading());
    EXPECT_FALSE(child<QWidget>("manualTestDrawerButton")->isEnabled());
    EXPECT_FALSE(child<QWidget>("manualSavePrinterButton")->isEnabled());
    // Nothing answers, so the operation ends with the time-out of its connect.
    ASSERT_TRUE(test::waitUntil(&discovery(), &NotifierBase::changed,
                                [this] { return !discovery().state().activeOperationEndpoint; }));
    EXPECT_TRUE(bannerText().startsWith(QStringLiteral("Print failed: ")));
    EXPECT_FALSE(child<KestroAsyncButton>("manualTestPrintButton")->isLoading());
    // After a failure the card can be used again without being rebuilt.
    EXPECT_TRUE(child<QWidget>("manualSavePrinterButton")->isEnabled());
}

TEST_F(PrinterSettingsSheetTest, PrinterCardsShowSharingForUsbOnlyAndAReachabilityBadgeOnceMeasured)
{
    DiscoveredPrinter network = branchPrinter(51, "Bar", 9100);
    DiscoveredPrinter usb = network;
    usb.id = QStringLiteral("usb_POS-58");
    usb.transport = PrinterTransportType::usb;
    usb.isShared = true;
    // A measured time together with being offline: the badge must say "Offline" and not "40ms".
    usb.latencyMs = 40;
    usb.isOnline = false;
    usb.isSaved = false;
    usb.serverId.reset();
    const struct {
        DiscoveredPrinter printer;
        bool hasSharing;
        std::optional<QString> badge;
        bool isSaved;
    } cases[] = {{network, false, std::nullopt, true}, {usb, true, QStringLiteral("Offline"), false}};
    // The cards are built without the sheet and share one controller, as only their first
    // appearance is checked.
    PrinterHardwareController controller(discovery(), topology());
    for (const auto& shown : cases) {
        DiscoveredPrinterCard card(shown.printer, &controller, _clock);

        auto* sharing = card.findChild<QAbstractButton*>(QStringLiteral("shareSwitch"));
        auto* badge = card.findChild<KestroBadge*>(QStringLiteral("latencyBadge"));
        EXPECT_EQ(sharing != nullptr, shown.hasSharing) << shown.printer.id.toStdString();
        // Passes for the network card, which has no switch; where there is one, it has to show the
        // printer's shared flag.
        EXPECT_TRUE(sharing == nullptr || sharing->isChecked());
        EXPECT_EQ(badge != nullptr ? std::optional<QString>(badge->text()) : std::nullopt, shown.badge);
        // Visibility is taken relative to the card, which is never shown itself. Save and remove
        // exclude each other.
        EXPECT_EQ(card.findChild<QWidget*>(QStringLiteral("removeSavedButton"))->isVisibleTo(&card), shown.isSaved);
        EXPECT_EQ(card.findChild<QWidget*>(QStringLiteral("savePrinterButton"))->isVisibleTo(&card), !shown.isSaved);
    }
}

// With the catalogue not loaded there are no chips; the station's ids,
// one of them unknown to the catalogue, are sent back unchanged.
TEST_F(PrinterSettingsSheetTest, AnEmptyCataloguePickerSaysSoAndSavesTheStationsIds)
{
    // Keeps one list for each call, so saving twice would be noticed.
    QList<QList<qint64>> saved;
    auto onSave = [&saved](QList<qint64> ids) { saved.append(ids); };
    // The id 99 stands in front on purpose: both keeping the unknown id and keeping the order are
    // checked. The task is held until the picker closes, because onSave refers to a local of this
    // test.
    QCoro::Task<> closed =
        StationCategoryPickerModal::show(_screen, read(catalogProvider), {99, 2}, onSave, QStringLiteral("Drinks Bar"));
    QWidget* picker = child<QWidget>("stationCategoryPicker");
    const QList<QLabel*> labels = picker->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.cbegin(), labels.cend(),
                            [](QLabel* label) { return label->text() == "No menu categories found."; }));
    EXPECT_TRUE(std::any_of(labels.cbegin(), labels.cend(),
                            [](QLabel* label) { return label->text() == "ROUTE TO DRINKS BAR"; }));

    test::tap(child<QWidget>("saveRoutingButton", picker));
    test::await(std::move(closed));

    // One call with both ids in their first order; a picker that sent only ids with a chip would
    // send none.
    const QList<QList<qint64>> expected{{99, 2}};
    EXPECT_EQ(saved, expected);
}

// A USB printer never registered: sharing it registers it with the branch.
TEST_F(PrinterSettingsSheetTest, TheSharingSwitchKeepsAChangeTheBackEndTookAndGoesBackOtherwise)
{
    // The reachable case has to come first, since the connection is not restored inside the loop.
    const struct {
        const char* name;
        bool isReachable;
        bool isShownShared;
    } cases[] = {{"reachable", true, true}, {"unreachable", false, false}};
    loadedTopology();
    DiscoveredPrinter usb = branchPrinter(0, "POS-58", 0);
    usb.id = QStringLiteral("usb_POS-58");
    // Without a server id the branch does not know the printer, so sharing has to register it
    // before it can count as shared.
    usb.serverId.reset();
    usb.transport = PrinterTransportType::usb;
    usb.ipAddress = QStringLiteral("POS-58");
    PrinterHardwareController controller(discovery(), topology());
    for (const auto& sharing : cases) {
        if (!sharing.isReachable) {
            disconnectBackend();
        }
        // A new card in each round from the same unshared printer, so the switch starts off in
        // both.
        DiscoveredPrinterCard card(usb, &controller, _clock);
        auto* toggle = card.findChild<QAbstractButton*>(QStringLiteral("shareSwitch"));
        // Lets each round count its own registrations.
        _backend.clearRequests();

        test::tap(toggle);
        // The switch moves at once, before the back end has answered.
        EXPECT_TRUE(toggle->isChecked()) << sharing.name;
        ASSERT_TRUE(
            test::waitUntil(&topology(), &NotifierBase::changed, [this] { return !topology().state().isSaving; }));
        // Lets the card handle the outcome, as the switch may go back only after saving has ended.
        test::runPostedEvents();

        // A change the back end took stays; without an answer the switch returns to off.
        EXPECT_EQ(toggle->isChecked(), sharing.isShownShared) << sharing.name;
        const QList<test::RecordedRequest> registered =
            _backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/printers"));
        EXPECT_EQ(registered.size(), sharing.isReachable ? 1 : 0) << sharing.name;
        if (!registered.isEmpty()) {
            EXPECT_EQ(registered[0].json().value("is_shared", Json()), Json(true));
        }
    }
}

} // namespace
