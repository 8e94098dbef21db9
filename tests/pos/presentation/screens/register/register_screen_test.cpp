/*
 * Runs the whole till window against a fake back end and a capture printer, and works it as a
 * cashier would: PIN, tiles, ticket, kitchen, payment, lock. The fixture opens a shift, locks the
 * register and signs in again on the PIN pad; then the tests tap widgets by object name and check
 * the screen, the cart, the requests sent and the printed docket. Presses, delays and the
 * printer's pace follow the test's clock, while page changes and replies arrive through the event
 * loop and have to be waited for. Tests that count requests clear the recorded ones first.
 */
#include "pos/presentation/screens/register/register_screen.h"

#include "core/api/api_client.h"
#include "core/controls/kestro_badge.h"
#include "core/controls/kestro_chip.h"
#include "core/controls/kestro_text_field.h"
#include "core/models/order_void_payload.h"
#include "core/theme/app_theme.h"
#include "core/theme/ui_scale_build_context.h"
#include "pos/presentation/screens/register/catalog_tile_model.h"
#include "pos/presentation/screens/register/catalog_tile_view.h"
#include "pos/presentation/screens/register/register_top_bar.h"
#include "pos/presentation/screens/root/kestro_pos_app.h"
#include "pos/presentation/screens/root/shell_fixture.h"
#include "pos/presentation/screens/shift/till_closed.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/catalog_notifier.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/customer_notifier.h"
#include "pos/providers/orders_notifier.h"
#include "pos/providers/outbox_sync_provider.h"
#include "pos/providers/pos_settings_notifier.h"
#include "pos/providers/printer_topology_notifier.h"
#include "pos/providers/printer_topology_start.h"
#include "pos/providers/repository_providers.h"
#include "pos/providers/shift_notifier.h"
#include "pos/providers/ui_scale_notifier.h"
#include "pos/repositories/auth_repository.h"
#include "pos/repositories/order_repository.h"
#include "pos/repositories/outbox_repository.h"
#include "pos/repositories/param_case_name.h"
#include "pos/services/outbox_sync_service.h"
#include "support/await.h"
#include "support/capture_printer.h"
#include "support/failure_of.h"
#include "support/next_turn.h"
#include "support/qstring_printer.h"
#include "support/tap.h"
#include "support/wait_until.h"
#include "ui/navigator.h"
#include "ui/route.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

constexpr qint64 plainItem = 302;  // Roti, no options
constexpr qint64 pickerItem = 101; // Chicken Karahi: Size and Spice Level, both with defaults
constexpr qint64 cashierId = 7;

// Wraps the co_await on firstLoad() in a plain task, which the test can then hand to test::await.
QCoro::Task<> topologyFirstLoad(PrinterTopologyNotifier& printers)
{
    co_await printers.firstLoad();
}

// The register as a cashier meets it: signed in on the real PIN pad, the
// seed catalogue from the fake back end, an open shift, and a capture
// printer as the kitchen printer.
class RegisterScreenTest : public test::ShellFixture {
protected:
    // The printer set-up is in place before a test can sign in, because the printers load when a
    // staff session begins.
    RegisterScreenTest() { serveKitchenPrinter(); }

    // What the register started (the orders hub's load, the drain, the
    // customers' prefetch) ends before the terminal goes.
    ~RegisterScreenTest() override
    {
        // The window goes first, while the container it reads from still exists; the base fixture
        // that owns the container is destroyed after this body.
        _app.reset();
        QTimer turn;
        turn.start(10);
        // The work to wait for is spread over three notifiers, so a short timer rechecks them all
        // instead of listening to one of them.
        test::waitUntil(&turn, &QTimer::timeout, [this] { return isIdle(); });
        test::runPostedEvents();
    }

    bool isIdle()
    {
        // find() gives null for a provider that has not been built and does not build it, so a
        // part the test did not use counts as idle.
        const OrdersNotifier* orders = _container.find(ordersProvider);
        const OutboxSyncService* drain = _container.find(outboxSyncServiceProvider);
        const CustomerNotifier* customers = _container.find(customerProvider);
        return (orders == nullptr || (!orders->state().isLoading && !orders->state().isRefreshing))
            && (drain == nullptr || !drain->state().isSyncing)
            && (customers == nullptr || !customers->state().isSearching);
    }

    void serveKitchenPrinter()
    {
        // The port is the capture printer's own, so a docket sent to this "Hot Kitchen" ends up in
        // _kitchen, where the test can read it.
        const Json printer{{"id", 12},
                           {"server_id", 12},
                           {"name", "Hot Kitchen"},
                           {"transport", "network"},
                           {"ip_address", "127.0.0.1"},
                           {"port", _kitchen.port()},
                           {"paper_width_cols", 48}};
        // The base kitchen printer's id must match the printer listed above, 12. No cashier
        // printer is set, so the jobs captured are kitchen dockets.
        const Json terminal{{"cashier_printer_id", nullptr},
                            {"open_cash_drawer_on_cash", false},
                            {"kitchen_routing_mode", "single"},
                            {"base_kitchen_printer_id", 12},
                            {"station_printers", Json::object()}};
        _backend.setReply(QStringLiteral("GET"), QStringLiteral("/printers/topology"),
                          {200,
                           Json{{"success", true},
                                {"data",
                                 Json{{"available_printers", Json::array({printer})},
                                      {"prep_stations", Json::array()},
                                      {"terminal_config", terminal}}}}});
    }

    // Signs in on the PIN pad with a shift open, at `size`, and waits for the
    // catalogue.
    void openRegister(QSize size)
    {
        // An ASSERT inside a helper leaves that helper alone, not its caller. This wrapper stops
        // here when signing in has failed, before the wait below.
        ASSERT_NO_FATAL_FAILURE(showRegister(size));
        CatalogNotifier& catalog = read(catalogProvider);
        // Asks for menus as well as for the end of loading, since before the load starts the list
        // is empty and nothing is loading either.
        ASSERT_TRUE(test::waitUntil(&catalog, &NotifierBase::changed, [&catalog] {
            return !catalog.state().menus.isEmpty() && !catalog.state().isLoading;
        }));
        test::runPostedEvents();
    }

    // Signs in on the PIN pad with a shift open, at `size`.
    void showRegister(QSize size)
    {
        test::await(read(authProvider).loadStaff());
        // The shift has to be opened by someone signed in, so there are two sign-ins: this one
        // through the notifier to open the shift, then the one typed on the PIN pad.
        signIn(cashierId, bilalPin);
        ASSERT_TRUE(test::await(read(shiftProvider).openShift(5000)));
        // Ends this session but leaves the shift open, so the window built next starts on the PIN
        // pad and leads on to the register, not to the shift gate.
        read(authProvider).lockRegister();
        _app = std::make_unique<KestroPosApp>(_container);
        AppTheme::light().apply(*_app);
        _app->resize(size);
        _app->show();
        test::runPostedEvents();
        QWidget* pinPad = top("pinPadScreen");
        ASSERT_NE(pinPad, nullptr);
        typeBilalsPin(pinPad);
        // The PIN is checked asynchronously and the register comes as a new route, so the wait
        // follows the navigator's stack.
        ASSERT_TRUE(test::waitUntil(&navigator(), &Navigator::stackChanged,
                                    [this] { return top("registerScreen") != nullptr; }));
    }

    // Bilal's PIN typed on the PIN pad's keyboard.
    static void typeBilalsPin(QWidget* pinPad)
    {
        for (const int key : {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4}) {
            // The event goes straight to the PIN pad, so the test does not depend on the window
            // having keyboard focus.
            QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(pinPad, &down);
        }
    }

    // Valid once showRegister() has built the window; before that _app is null.
    Navigator& navigator() const { return _app->navigator(); }

    // The top bar's way to the orders hub.
    void openOrdersHub()
    {
        tapNamed(QStringLiteral("registerOrdersChip"));
        ASSERT_TRUE(
            test::waitUntil(&navigator(), &Navigator::stackChanged, [this] { return top("ordersScreen") != nullptr; }));
    }

    // Looks inside the topmost route alone and does not ask whether the widget is visible. A
    // screen covered by another one is therefore not found, which makes this the test for which
    // page is in front.
    QWidget* top(const char* name) const
    {
        Route* route = navigator().topRoute();
        return route == nullptr ? nullptr : route->findChild<QWidget*>(QString::fromLatin1(name));
    }

    // A visible widget of that name anywhere in the window, dialogs included.
    template <typename T = QWidget> T* find(const QString& name) const
    {
        // Several widgets can share a name, for instance on a covered route, so the first visible
        // one is taken.
        for (T* widget : _app->findChildren<T*>(name)) {
            if (widget->isVisible()) {
                return widget;
            }
        }
        return nullptr;
    }

    // Screens change inside a route as well as by routes: looked for at
    // every turn of a short timer.
    template <typename T = QWidget> T* waitFor(const QString& name)
    {
        QTimer turn;
        turn.start(10);
        // The result is ignored on purpose: if the wait runs out, the lookup at the end returns
        // null and the caller reports the missing name.
        test::waitUntil(&turn, &QTimer::timeout, [this, &name] { return find<T>(name) != nullptr; });
        test::runPostedEvents();
        // Looked up again because the events just run may have replaced the widget the wait had
        // found.
        return find<T>(name);
    }

    void tapNamed(const QString& name)
    {
        QWidget* widget = waitFor(name);
        // A failure here ends the helper but not the test, so a test that relies on the tap goes
        // on to check its result.
        ASSERT_NE(widget, nullptr) << name.toStdString();
        test::tap(widget);
        test::runPostedEvents();
    }

    void type(const QString& field, const QString& text)
    {
        auto* input = waitFor<KestroTextField>(field);
        ASSERT_NE(input, nullptr) << field.toStdString();
        // Replaces the whole text at once, blanks included, which lets a test check how the field
        // is trimmed.
        input->lineEdit()->setText(text);
    }

    // Presses a catalogue tile, held for `holdMs` on the test's clock.
    void pressTile(qint64 itemId, qint64 holdMs = 0)
    {
        // The view paints its tiles from a model, so there is no widget to look up by name: the
        // row is found by item id and the mouse events are made by hand.
        auto* tiles = find<CatalogTileView>(QStringLiteral("catalogTiles"));
        ASSERT_NE(tiles, nullptr);
        const auto* model = static_cast<const CatalogTileModel*>(tiles->model());
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->tileAt(row).item.id != itemId) {
                continue;
            }
            const QModelIndex index = model->index(row);
            // Scrolling comes first, because the cell's rectangle is relative to the visible part
            // and a tile out of view could not be hit.
            tiles->scrollTo(index);
            const QRect cell = tiles->visualRect(index);
            ASSERT_TRUE(cell.isValid() && tiles->viewport()->rect().contains(cell.center()))
                << "tile " << itemId << " at " << cell.x() << "," << cell.y() << " " << cell.width() << "x"
                << cell.height() << " in " << tiles->viewport()->width() << "x" << tiles->viewport()->height();
            const QPointF centre = cell.center();
            // Item views take their mouse events on the viewport, so both the position and the
            // receiver are the viewport's. On a press the left button counts as held.
            QMouseEvent press(QEvent::MouseButtonPress, centre, tiles->viewport()->mapToGlobal(centre), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(tiles->viewport(), &press);
            // The hold lasts as long as the test's clock says. With 0 it is a short tap; with the
            // view's long-press time it becomes a long press before the button is released.
            _clock.advanceMs(holdMs);
            // On release the left button is the cause but is no longer held, hence the empty set
            // of buttons.
            QMouseEvent release(QEvent::MouseButtonRelease, centre, tiles->viewport()->mapToGlobal(centre),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(tiles->viewport(), &release);
            test::runPostedEvents();
            return;
        }
        FAIL() << "no tile for item " << itemId;
    }

    // The printer's queue paces its jobs on the test's clock: the clock moves
    // on in steps while the docket is on its way.
    QByteArray printedDocket()
    {
        // Every 50 ms of real time move the test's clock on by 250 ms. The timer is local, so the
        // clock stops moving when the function returns.
        QTimer pace;
        QObject::connect(&pace, &QTimer::timeout, &pace, [this] { _clock.advanceMs(250); });
        pace.start(50);
        test::waitUntil(&_kitchen, &test::CapturePrinter::jobFinished, [this] { return !_kitchen.jobs().isEmpty(); });
        // Gives an empty array when no job has arrived, so a missing docket shows up as failed
        // text checks in the test.
        return _kitchen.jobs().value(0);
    }

    // The ids come in the order of the ticket's lines, one for each line and not one for each
    // unit.
    QList<qint64> ticketMenuIds()
    {
        QList<qint64> ids;
        for (const CartItem& line : read(cartProvider).state().items) {
            ids.append(line.menuId);
        }
        return ids;
    }

    // Declared before the starter and the window, so it is destroyed after both, and the port
    // served to them stays open as long as they live.
    test::CapturePrinter _kitchen;
    // As start-up has it: the printers load once a staff session begins.
    PrinterTopologyStarter _printers{_container};
    std::unique_ptr<KestroPosApp> _app;
};

} // namespace

TEST_F(RegisterScreenTest, ACashierRingsUpFiresARoundAndSettles)
{
    // At 1280 the ticket has its own panel beside the tiles, so the bar that opens it on narrow
    // screens must be absent.
    openRegister({1280, 800});
    EXPECT_EQ(find(QStringLiteral("registerPanelHolder"))->width(), RegisterLayout::panelWidth);
    EXPECT_EQ(find(QStringLiteral("registerTicketBar")), nullptr);

    pressTile(plainItem);
    // This item has options, so the tap opens the picker and adds no line yet. Its defaults fill
    // both groups, which is why the confirm button can be tapped straight away.
    pressTile(pickerItem);
    EXPECT_EQ(ticketMenuIds(), QList<qint64>{plainItem}) << "nothing before the picker is confirmed";
    tapNamed(QStringLiteral("modifierConfirm"));
    tapNamed(QStringLiteral("catalogCustomItem"));
    // Typed in lower case; the line is expected to read "Cake Fee".
    type(QStringLiteral("customItemTitle"), QStringLiteral("cake fee"));
    type(QStringLiteral("customItemPrice"), QStringLiteral("500"));
    tapNamed(QStringLiteral("customItemAdd"));
    tapNamed(QStringLiteral("orderType_dinein"));
    tapNamed(QStringLiteral("cartTableChip"));
    // The blanks around the 5 must be gone both on the ticket and in the order sent.
    type(QStringLiteral("tableNumberField"), QStringLiteral(" 5 "));
    tapNamed(QStringLiteral("tableNumberSave"));

    // A copy, taken before the round is fired, so the checks below describe the ticket as it was
    // rung up.
    const CartState ticket = read(cartProvider).state();
    ASSERT_EQ(ticket.items.size(), 3);
    EXPECT_EQ(ticket.items[1].selectedOptions.size(), 2) << "the picker's defaults went with the line";
    EXPECT_EQ(ticket.items[2].name, QStringLiteral("Cake Fee"));
    EXPECT_EQ(ticket.tableNumber, QStringLiteral("5"));
    auto* fire = find<QWidget>(QStringLiteral("cartFire"));
    ASSERT_NE(fire, nullptr);

    // Forgets what was sent while signing in and loading, so the one POST counted below belongs to
    // the round.
    _backend.clearRequests();
    tapNamed(QStringLiteral("cartFire"));
    auto* round = waitFor<KestroBadge>(QStringLiteral("kitchenRoundBadge"));
    ASSERT_NE(round, nullptr);
    EXPECT_EQ(round->text(), QStringLiteral("ROUND 1 FIRED"));
    EXPECT_EQ(find<KestroBadge>(QStringLiteral("kitchenTableBadge"))->text(), QStringLiteral("TABLE 5"));
    EXPECT_EQ(find<KestroBadge>(QStringLiteral("kitchenItemsBadge"))->text(), QStringLiteral("3 ITEMS"));
    const auto orders = _backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/orders"));
    ASSERT_EQ(orders.size(), 1);
    const Json sent = orders.first().json();
    EXPECT_EQ(sent.at("cart").size(), 3);
    // A fired round is sent unpaid, to be settled later, and carries the table number inside the
    // customer block.
    EXPECT_EQ(sent.at("payment_method"), "paylater");
    EXPECT_EQ(sent.at("customer").at("table_number"), "5");
    const QByteArray docket = printedDocket();
    // The docket prints names in capitals, and raw bytes are compared, so the expected text is in
    // capitals too.
    EXPECT_TRUE(docket.contains("ROTI"));
    EXPECT_TRUE(docket.contains("CHICKEN KARAHI"));
    EXPECT_TRUE(docket.contains("CAKE FEE"));
    EXPECT_TRUE(docket.contains("Round: #1"));

    tapNamed(QStringLiteral("startNewOrderButton"));
    EXPECT_TRUE(read(cartProvider).state().isEmpty());
    EXPECT_NE(find(QStringLiteral("cartEmpty")), nullptr);

    tapNamed(QStringLiteral("orderType_counter"));
    pressTile(plainItem);
    tapNamed(QStringLiteral("cartSettle"));
    // Cleared again so that the earlier round's POST to the same path is not counted with the
    // sale's.
    _backend.clearRequests();
    tapNamed(QStringLiteral("settleButton"));
    ASSERT_NE(waitFor(QStringLiteral("checkoutSuccessStage")), nullptr);
    EXPECT_EQ(_backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/orders")).size(), 1);
    // Payment empties the ticket at once, while the success stage is still showing.
    EXPECT_TRUE(read(cartProvider).state().isEmpty());
}

// The first sign-in met neither the back end nor a cached printer set-up;
// once the back end answers, the next sign-in brings the printers and the
// next round's docket prints, without a restart.
TEST_F(RegisterScreenTest, PrintersMissedAtTheFirstSignInComeWithTheNextAndTheRoundPrints)
{
    cacheSeedBootstrap();
    // The back end goes away before the first sign-in, so the printers' first load, started by
    // that sign-in, has nothing to fetch.
    goOffline();
    test::await(read(authProvider).loadStaff());
    signIn(cashierId, bilalPin);
    // find() does not build the notifier, so a result here shows that the starter built it at
    // sign-in and that the test did not bring it about itself.
    PrinterTopologyNotifier* printers = _container.find(printerTopologyProvider);
    ASSERT_NE(printers, nullptr);
    // The first load must have ended, not just be under way, or the empty set-up checked next
    // would prove nothing.
    test::await(topologyFirstLoad(*printers));
    ASSERT_FALSE(printers->state().topology.has_value());
    // Closes this session while still offline; the sign-ins inside openRegister() are then new
    // ones, which have to fetch the printers again.
    read(authProvider).lockRegister();
    goOnline();

    openRegister({1280, 800});
    // The printers load on their own beside the catalogue, so the round must not be fired before
    // their set-up has arrived.
    ASSERT_TRUE(test::waitUntil(printers, &NotifierBase::changed, [printers] {
        return printers->state().topology.has_value() && !printers->state().isLoading;
    }));
    tapNamed(QStringLiteral("orderType_dinein"));
    pressTile(plainItem);
    tapNamed(QStringLiteral("cartFire"));

    const QByteArray docket = printedDocket();
    EXPECT_TRUE(docket.contains("ROTI"));
    EXPECT_TRUE(docket.contains("Round: #1"));
}

TEST_F(RegisterScreenTest, OnANarrowScreenTheTicketBarShowsWithLinesAndItsSheetClosesAfterTheSale)
{
    // At 800 wide there is no room for the side panel, and with an empty ticket there is no bar
    // either, so the first line is what brings the bar up.
    openRegister({800, 1000});
    EXPECT_EQ(find(QStringLiteral("registerPanelHolder")), nullptr);
    EXPECT_EQ(find(QStringLiteral("registerTicketBar")), nullptr);

    pressTile(plainItem);
    auto* bar = waitFor<QAbstractButton>(QStringLiteral("registerTicketBar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->text().contains(QStringLiteral("View Ticket")));

    tapNamed(QStringLiteral("registerTicketBar"));
    ASSERT_NE(waitFor(QStringLiteral("registerCartDrawer")), nullptr);
    tapNamed(QStringLiteral("cartSettle"));
    tapNamed(QStringLiteral("settleButton"));
    // The sheet stays open through the success stage; starting a new order is what closes it.
    ASSERT_NE(waitFor(QStringLiteral("checkoutSuccessStage")), nullptr);
    tapNamed(QStringLiteral("startNewOrderButton"));
    QTimer turn;
    turn.start(10);
    // Waits for the drawer to disappear, which has no signal of its own here, hence the polling
    // timer.
    EXPECT_TRUE(test::waitUntil(&turn, &QTimer::timeout,
                                [this] { return find(QStringLiteral("registerCartDrawer")) == nullptr; }));
    // The new ticket is empty, so the bar must have gone together with the sheet.
    EXPECT_EQ(find(QStringLiteral("registerTicketBar")), nullptr);
}

TEST_F(RegisterScreenTest, AnOutOfStockTileAddsNothingAndALongPressBringsItBack)
{
    openRegister({1280, 800});
    CatalogNotifier& catalog = read(catalogProvider);
    // Reads the catalogue afresh on each call, since a change replaces the state. An item that is
    // not in the list counts as unavailable.
    const auto isAvailable = [&catalog] {
        for (const MenuItem& item : catalog.state().menus) {
            if (item.id == plainItem) {
                return item.isAvailable;
            }
        }
        return false;
    };

    // Holding for exactly the long-press time is enough to switch the item off. The change is then
    // awaited, because the tap that follows must meet a tile already out of stock.
    pressTile(plainItem, CatalogTileView::longPressTime.count());
    ASSERT_TRUE(test::waitUntil(&catalog, &NotifierBase::changed, [&] { return !isAvailable(); }));
    pressTile(plainItem);
    EXPECT_TRUE(read(cartProvider).state().isEmpty());

    pressTile(plainItem, CatalogTileView::longPressTime.count());
    ASSERT_TRUE(test::waitUntil(&catalog, &NotifierBase::changed, [&] { return isAvailable(); }));
    pressTile(plainItem);
    // One line from four presses: the two long ones switched the item and the short one in between
    // was refused, so the last tap alone added it.
    EXPECT_EQ(ticketMenuIds(), QList<qint64>{plainItem});
}

// Watching the outbox from the top bar is what starts its drain: work queued
// while signed out leaves once the register shows, not before.
TEST_F(RegisterScreenTest, WorkQueuedOfflineLeavesOnceTheRegisterShows)
{
    const QString key = QStringLiteral("shift_uuid_1741500000000");
    // Put into the outbox directly, with its own idempotency key, so the request it causes can be
    // told from the one showRegister() makes when it opens its shift.
    test::await(read(outboxRepositoryProvider)
                    .enqueue(QStringLiteral("shift_open"), key,
                             Json{{"user_id", cashierId},
                                  {"user_name", "Bilal Ahmed"},
                                  {"opening_float", 5000.0},
                                  {"notes", nullptr},
                                  {"opened_at", "2025-03-09T09:00:00.000"}}));
    const auto sentQueued = [this, &key] {
        for (const test::RecordedRequest& request :
             _backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/shifts"))) {
            // Both shift requests go to the same path, so the header is what identifies the queued
            // one.
            if (request.headers.value("x-idempotency-key") == key) {
                return true;
            }
        }
        return false;
    };
    test::await(read(authProvider).loadStaff());
    signIn(cashierId, bilalPin);
    // find() leaves the provider unbuilt, so null here shows that signing in alone does not start
    // the drain.
    EXPECT_EQ(_container.find(outboxSyncServiceProvider), nullptr);
    EXPECT_FALSE(sentQueued());

    openRegister({1280, 800});

    EXPECT_NE(_container.find(outboxSyncServiceProvider), nullptr);
    // Two requests are expected: the shift opened by showRegister() and the queued one.
    EXPECT_TRUE(_backend.waitForRequests(QStringLiteral("POST"), QStringLiteral("/shifts"), 2));
    EXPECT_TRUE(sentQueued());
}

// The register's own subtree follows the display scale at once; a dialog it
// opens keeps the application's.
TEST_F(RegisterScreenTest, TheDisplayScaleAppliesToTheRegisterAtOnceButNotToWhatItOpens)
{
    openRegister({1280, 800});
    QWidget* tiles = find(QStringLiteral("catalogTiles"));
    ASSERT_NE(tiles, nullptr);

    test::await(read(uiScaleProvider).setScale(UiScale::spacious));
    // Asked of the same tiles widget that was found before the change, so the scale reached it in
    // place without the screen being built again.
    EXPECT_DOUBLE_EQ(UiScaleBuildContext::textScale(tiles), UiScale(UiScale::spacious).factor());

    tapNamed(QStringLiteral("catalogCustomItem"));
    QWidget* dialog = waitFor(QStringLiteral("customItemDialog"));
    ASSERT_NE(dialog, nullptr);
    // The register is at the spacious scale by now, so 1.0 shows that the dialog did not take its
    // scale from the screen that opened it.
    EXPECT_DOUBLE_EQ(UiScaleBuildContext::textScale(dialog), 1.0);
    EXPECT_EQ(_backend.requestsTo(QStringLiteral("GET"), QStringLiteral("/customers")).size(), 1)
        << "the customers are fetched once, after the register's first frame";
}

TEST_F(RegisterScreenTest, LockingLeavesOnlyThePinPadAndTheTicketSurvivesTheNextSignIn)
{
    openRegister({1280, 800});
    pressTile(plainItem);

    tapNamed(QStringLiteral("registerLock"));
    // A depth of 1 matters as much as the PIN pad on top: nothing of the cashier's session may be
    // left underneath for a pop to bring back.
    ASSERT_TRUE(test::waitUntil(&navigator(), &Navigator::stackChanged,
                                [this] { return navigator().depth() == 1 && top("pinPadScreen") != nullptr; }));
    // Looked up after the lock, because the PIN pad used for the first sign-in may be gone and its
    // pointer with it.
    QWidget* pinPad = top("pinPadScreen");
    typeBilalsPin(pinPad);
    ASSERT_TRUE(
        test::waitUntil(&navigator(), &Navigator::stackChanged, [this] { return top("registerScreen") != nullptr; }));
    EXPECT_EQ(ticketMenuIds(), QList<qint64>{plainItem});
}

namespace {

// What the cashier tries once the till has closed under the register.
enum class SaleStep { settle, fire, settleDebt };

// The name becomes part of the test's name, so it must stay unique and free of blanks.
struct ClosedTillCase {
    const char* name;
    SaleStep step;
};

// RegisterScreenTest is a plain fixture, so the parameter comes in through WithParamInterface;
// together they let TEST_P use the same helpers.
class RegisterWithTheTillClosed : public RegisterScreenTest, public ::testing::WithParamInterface<ClosedTillCase> {
protected:
    void takeTheStep()
    {
        // Each branch rings up exactly one plain item, even the debt settlement, which does not
        // need it, so that one check of the surviving ticket fits all three.
        switch (GetParam().step) {
        case SaleStep::settle:
            pressTile(plainItem);
            tapNamed(QStringLiteral("cartSettle"));
            tapNamed(QStringLiteral("settleButton"));
            break;
        case SaleStep::fire:
            tapNamed(QStringLiteral("orderType_dinein"));
            pressTile(plainItem);
            tapNamed(QStringLiteral("cartFire"));
            break;
        case SaleStep::settleDebt: {
            pressTile(plainItem);
            tapNamed(QStringLiteral("cartCustomerChip"));
            type(QStringLiteral("customerSearchField"), QStringLiteral("Imran"));
            // Moves the test's clock on so that a search delay measured on it can run out; the
            // result is then waited for by the customer's id.
            _clock.advanceMs(300);
            QWidget* imran = waitFor(QStringLiteral("customerTile_501"));
            ASSERT_NE(imran, nullptr);
            // The button's name is not tied to a customer, so it is looked for inside this tile
            // rather than in the whole window.
            test::tap(imran->findChild<QWidget*>(QStringLiteral("customerSettle")));
            tapNamed(QStringLiteral("recordSettlementButton"));
            break;
        }
        }
    }
};

} // namespace

// A waste close ends the shift on the back end at once, under the register.
TEST_P(RegisterWithTheTillClosed, RecordsNothingAndLeavesTheTicketForTheNextShift)
{
    openRegister({1280, 800});
    // Closes the shift through the notifier, so the register on screen is still open and its next
    // step is what runs into the closed till.
    ASSERT_TRUE(test::await(read(shiftProvider).closeWaste(managerPin, QStringLiteral("End of Day"))));
    ASSERT_FALSE(read(shiftProvider).state().hasActiveShift);
    // Cleared after the close, so that the requests looked for below can come from the cashier's
    // step alone.
    _backend.clearRequests();

    // The step's own ASSERTs return from that function alone; without this wrapper a tap that
    // missed would go unnoticed and "nothing was sent" would hold for the wrong reason.
    ASSERT_NO_FATAL_FAILURE(takeTheStep());
    ASSERT_TRUE(test::waitUntil(&navigator(), &Navigator::stackChanged,
                                [this] { return navigator().depth() == 1 && top("pinPadScreen") != nullptr; }));
    auto* notice = waitFor<QLabel>(QStringLiteral("snackBarMessage"));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), TillClosed::notice);
    EXPECT_FALSE(read(authProvider).state().session.has_value());
    // The paths cover all three steps in every case, with * in place of an id, so a step that
    // reached the wrong endpoint is caught too.
    for (const char* path :
         {"/orders", "/orders/*/fire", "/customers/*/khata/settle", "/customers/*/khata/auth/request"}) {
        EXPECT_TRUE(_backend.requestsTo(QStringLiteral("POST"), QString::fromLatin1(path)).isEmpty()) << path;
    }
    // An empty request log is not enough, since a sale can also be kept for later. Neither the
    // local orders nor the outbox may hold a row.
    EXPECT_TRUE(rows(QStringLiteral("SELECT client_uuid FROM local_orders")).isEmpty());
    EXPECT_TRUE(rows(QStringLiteral("SELECT id FROM pos_outbox")).isEmpty());
    EXPECT_EQ(ticketMenuIds(), QList<qint64>{plainItem});

    typeBilalsPin(top("pinPadScreen"));
    // The sign-in works but no shift is open, so it leads to the shift gate instead of the
    // register.
    EXPECT_TRUE(
        test::waitUntil(&navigator(), &Navigator::stackChanged, [this] { return top("shiftGateScreen") != nullptr; }));
}

INSTANTIATE_TEST_SUITE_P(Steps, RegisterWithTheTillClosed,
                         ::testing::Values(ClosedTillCase{"Settle", SaleStep::settle},
                                           ClosedTillCase{"Fire", SaleStep::fire},
                                           ClosedTillCase{"SettleDebt", SaleStep::settleDebt}),
                         test::paramCaseName<ClosedTillCase>);

// The orders hub covers the register while a tab is voided there: the reason
// its ticket went waits until the cashier is back on the register.
TEST_F(RegisterScreenTest, AVoidInTheOrdersHubIsExplainedOnceTheRegisterShowsAgain)
{
    openRegister({1280, 800});
    CartNotifier& cart = read(cartProvider);
    pressTile(plainItem);
    cart.setOrderType(QStringLiteral("dinein"));
    cart.setTableNumber(QStringLiteral("4"));
    // Fired through the notifier and not by the button, so no kitchen stage is on screen; the
    // order gets its id and the ticket keeps holding it.
    test::await(cart.fireDraftsToKitchen(cashierId, read(orderRepositoryProvider),
                                         read(shiftProvider).state().activeShift->id));
    // Both ids are read now, because the void clears the cart they come from. A missing id becomes
    // 0 and fails the check that follows.
    const qint64 orderId = cart.state().activeOrderId.value_or(0);
    const std::optional<QString> clientUuid = cart.state().offlineClientUuid;
    ASSERT_GT(orderId, 0);
    ASSERT_NO_FATAL_FAILURE(openOrdersHub());

    OrderVoidPayload walkout;
    walkout.orderId = orderId;
    walkout.reasonCode = QStringLiteral("walkout");
    walkout.pin = managerPin;
    const QString number = QStringLiteral("#%1").arg(orderId);
    ASSERT_TRUE(test::await(read(ordersProvider).voidOrder(walkout, clientUuid, number)));
    // The ticket goes at once, behind the hub; the explanation alone is held back.
    EXPECT_TRUE(cart.state().isEmpty());
    EXPECT_EQ(find<QLabel>(QStringLiteral("snackBarMessage")), nullptr) << "nothing told over the hub";

    // Leaving the hub uncovers the register, and that is the moment the held message may appear.
    navigator().pop();
    auto* notice = waitFor<QLabel>(QStringLiteral("snackBarMessage"));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), QStringLiteral("Order %1 was voided, so its ticket was cleared.").arg(number));
}

// A round fired, then the same tab recalled from the orders hub before the
// kitchen stage clears: nothing asks about the ticket, nothing is parked, and
// the tab is still on the ticket, in view, once the stage has cleared itself.
TEST_F(RegisterScreenTest, RecallingTheTabJustFiredKeepsItOnTheTicketThroughTheRoundsClear)
{
    openRegister({1280, 800});
    // The store clears the kitchen stage after 12 s.
    Json bootstrap = *read(authProvider).state().bootstrapData;
    // The setting is text in the bootstrap, so the seconds are given as a string. It has to be
    // applied before the round is fired.
    bootstrap["settings"]["auto_clear_cart_delay"] = "12";
    read(posSettingsProvider).updateFromBootstrap(bootstrap);
    CartNotifier& cart = read(cartProvider);
    pressTile(plainItem);
    tapNamed(QStringLiteral("orderType_dinein"));
    cart.setTableNumber(QStringLiteral("4"));
    tapNamed(QStringLiteral("cartFire"));
    ASSERT_NE(waitFor(QStringLiteral("kitchenRoundBadge")), nullptr);
    // Kept for the end of the test, where the ticket must still hold this same order, not merely
    // some line.
    const qint64 orderId = cart.state().activeOrderId.value_or(0);
    const std::optional<QString> clientUuid = cart.state().offlineClientUuid;
    ASSERT_GT(orderId, 0);

    ASSERT_NO_FATAL_FAILURE(openOrdersHub());
    // Selects the order by the ids it was fired with, so that the hub's recall button acts on this
    // tab.
    test::await(read(ordersProvider).selectOrder(clientUuid.value_or(QString()), clientUuid, orderId));
    tapNamed(QStringLiteral("orderActionRecall"));
    ASSERT_TRUE(
        test::waitUntil(&navigator(), &Navigator::stackChanged, [this] { return top("registerScreen") != nullptr; }));
    EXPECT_EQ(find(QStringLiteral("recallParkButton")), nullptr) << "no \"Active Cart Has Items\" question";
    // A recall over another order's ticket could set that ticket aside. Here the tab is the ticket
    // already there, so nothing may be parked.
    EXPECT_FALSE(cart.parkedTicket().has_value());

    // The full delay passes after the recall, so a clear scheduled when the round was fired is
    // certainly due. It must take the kitchen stage away and leave the recalled ticket alone.
    _clock.advance(std::chrono::seconds(12));
    test::runPostedEvents();
    EXPECT_EQ(find(QStringLiteral("kitchenRoundBadge")), nullptr) << "the stage has cleared";
    EXPECT_TRUE(cart.state().holdsOrder({orderId, clientUuid.value_or(QString())}));
    // One item, as fired: the recall must not have added the tab's lines to those already on the
    // ticket.
    EXPECT_EQ(cart.state().totalItemsCount(), 1);
    EXPECT_NE(waitFor(QStringLiteral("cartLineName")), nullptr) << "the ticket is in view";
    EXPECT_EQ(find(QStringLiteral("cartEmpty")), nullptr);
}

// The refresh behind the button tells how it went, and the button works
// again whatever the outcome. Without an answer from the back end, or with a
// bootstrap the settings cannot read, the sync failed.
// A terminal that never got the catalogue, opened while the back end cannot
// give it, shows why; "Retry" loads it once the back end answers.
TEST_F(RegisterScreenTest, RetryLoadsTheCatalogueTheFirstLoadMissed)
{
    // Fetched before the path is made to fail, so the same answer can be served again for the
    // retry.
    const Json catalogue = test::await(read(apiClientProvider).get(QStringLiteral("/catalog")));
    _backend.setReply(QStringLiteral("GET"), QStringLiteral("/catalog"),
                      {.status = 503, .body = Json{{"success", false}, {"message", "Down for maintenance."}}});
    // openRegister() would wait for menus that cannot come, so the test signs in without it and
    // waits for the error instead.
    showRegister({1280, 800});
    CatalogNotifier& catalog = read(catalogProvider);
    ASSERT_TRUE(test::waitUntil(&catalog, &NotifierBase::changed, [&catalog] {
        return catalog.state().errorMessage.has_value() && !catalog.state().isLoading;
    }));
    test::runPostedEvents();
    auto* retry = find<QAbstractButton>(QStringLiteral("catalogRetry"));
    ASSERT_NE(retry, nullptr);
    // The good answer is put back before the tap, and the load still has to be asked for: the
    // retry button is what brings the menus.
    _backend.setReply(QStringLiteral("GET"), QStringLiteral("/catalog"), {.status = 200, .body = catalogue});

    test::tapOnScreen(retry);

    EXPECT_TRUE(
        test::waitUntil(&catalog, &NotifierBase::changed, [&catalog] { return !catalog.state().menus.isEmpty(); }));
}

TEST_F(RegisterScreenTest, TheSettingsSyncButtonTellsEachOutcomeAndWorksAgain)
{
    openRegister({1280, 800});
    auto* sync = find<KestroChip>(QStringLiteral("registerSyncSettings"));
    ASSERT_NE(sync, nullptr);
    // Runs one sync from tap to notice and returns the notice's text, or an empty string when none
    // shows. It also checks that the button is busy and disabled from the tap until the end, and
    // enabled again whatever the outcome.
    const auto syncOnce = [this, sync] {
        test::tap(sync);
        EXPECT_TRUE(sync->isBusy());
        EXPECT_FALSE(sync->isEnabled());
        EXPECT_TRUE(test::waitUntil(sync, &KestroChip::busyChanged, [sync] { return !sync->isBusy(); }));
        EXPECT_TRUE(sync->isEnabled());
        test::runPostedEvents();
        const auto* notice = find<QLabel>(QStringLiteral("snackBarMessage"));
        return notice != nullptr ? notice->text() : QString();
    };
    // Read while the back end still answers: it is the base for the broken bootstrap and is served
    // again for the last, successful sync.
    const Json readable = test::await(read(authRepositoryProvider).getBootstrap());
    const qsizetype menuSize = read(catalogProvider).state().menus.size();

    _backend.limitRequests(100, {.dropConnection = true});
    // Makes the same call under the same dropped connections to learn the error's wording, so the
    // expected notice is not tied to a fixed text.
    const ApiException noAnswer = test::failureOf(read(authRepositoryProvider).getBootstrap());
    EXPECT_EQ(syncOnce(), QStringLiteral("Failed to sync settings: ") + QString::fromUtf8(noAnswer.what()));
    // Lifts the limit before the next step, which needs a bootstrap that arrives but cannot be
    // read.
    _backend.limitRequests(0, {});
    EXPECT_EQ(read(catalogProvider).state().menus.size(), menuSize) << "the cached menu stays";

    Json unreadable = readable;
    // The reply is still a success with status 200; a number where the settings expect something
    // else is what makes reading it fail, and the notice must then say so.
    unreadable["settings"]["ui_scale"] = 3;
    _backend.setReply(QStringLiteral("GET"), QStringLiteral("/bootstrap"),
                      {.status = 200, .body = Json{{"success", true}, {"data", unreadable}}});
    EXPECT_TRUE(syncOnce().startsWith(QStringLiteral("Failed to sync settings: ")));

    _backend.setReply(QStringLiteral("GET"), QStringLiteral("/bootstrap"),
                      {.status = 200, .body = Json{{"success", true}, {"data", readable}}});
    // The third sync in a row on the same button, after two failures, so it also shows that a
    // failed one leaves nothing blocked.
    EXPECT_EQ(syncOnce(), QStringLiteral("Settings, menu catalog, and tax rates updated from server."));
}
