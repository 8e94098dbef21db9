#include "pos/presentation/screens/orders/orders_screen.h"

#include "core/controls/kestro_text_field.h"
#include "core/theme/app_theme.h"
#include "pos/presentation/components/manager_pin_dialog.h"
#include "pos/presentation/components/manager_pin_dialog_controller.h"
#include "pos/presentation/screens/orders/order_detail_panel.h"
#include "pos/presentation/screens/orders/order_list_model.h"
#include "pos/presentation/screens/orders/orders_fixture.h"
#include "pos/presentation/screens/orders/void_order_dialog.h"
#include "pos/presentation/screens/root/screen_entries.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/orders_notifier.h"
#include "support/await.h"
#include "support/next_turn.h"
#include "support/qstring_printer.h"
#include "support/tap.h"
#include "support/wait_until.h"
#include "ui/navigator.h"
#include "ui/page_route.h"
#include "ui/snack_bar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// With scripted, the provider that supplies the manager is overridden and no PIN dialog comes up;
// with onTheDialog the provider is left as it is and the dialog has to be answered.
enum class Manager { scripted, onTheDialog };

// The hub pushed over the register on a window of 1280 × 800, with two paid
// sales of the shift loaded and a scripted manager, or the real manager
// dialog on which the test types the PIN.
class OrdersScreenTest : public test::OrdersFixture {
protected:
    explicit OrdersScreenTest(Manager manager = Manager::scripted)
    {
        // The override has to be in place before the screen is made from the container. Both
        // lambdas hold their own copy of the manager, and the parent widget is ignored because a
        // scripted answer shows nothing.
        if (manager == Manager::scripted) {
            _container.overrideWith(managerAuthoriserEntry, [manager = _manager](ProviderContainer&) {
                return std::make_unique<ManagerAuthoriserEntry>(ManagerAuthoriserEntry{
                    [manager](QWidget*) { return std::make_unique<test::ScriptedAuthoriser>(manager); }});
            });
        }
        // The two sales need different client ids to count as two orders. They also differ in
        // plates, 1 and 2, so the second can be refunded in part.
        _first = sell(QStringLiteral("pos_1741500000000_1"), 1);
        _second = sell(QStringLiteral("pos_1741500000000_2"), 2);
        // The hub first loaded in the base constructor, before these sales were made, so it has to
        // load again to list them.
        test::await(hub().refreshOrders());
        AppTheme::light().apply(_navigator);
        _navigator.resize(1280, 800);
        // The register lies at the bottom of the stack, so a depth of 1 later means that every
        // route above it has gone.
        _navigator.push(new PageRoute(new QLabel(QStringLiteral("register"))));
        _screen = static_cast<OrdersScreen*>(read(ordersScreenEntry).make(_container));
        _navigator.push(new PageRoute(_screen));
        // The count is taken before the window shows, so that one request more than this can only
        // be a later one. Counting after show() could already include the refresh and leave the
        // wait without anything to wait for.
        const qsizetype listLoads = _backend.requestsTo(QStringLiteral("GET"), QStringLiteral("/orders")).size();
        _navigator.show();
        // The refresh after the first frame has asked for the lists and ended.
        EXPECT_TRUE(_backend.waitForRequests(QStringLiteral("GET"), QStringLiteral("/orders"), listLoads + 1));
        // The hub settles first and the database is drained after it, which also covers jobs that
        // no loading flag reports.
        settleHub();
        drainDatabase();
    }

    // No load the screen started outlives the test.
    ~OrdersScreenTest() override
    {
        // This body runs before the members are destroyed, so the navigator, the screen and the
        // providers are still there for the loads that end here.
        settleHub();
        drainDatabase();
    }

    OrdersNotifier& hub() { return read(ordersProvider); }

    // Counts the rows of the list's model, so a search filter lowers it even though the hub still
    // knows both orders.
    int shownOrders() { return _screen->list().model()->rowCount(); }

    // Taps the card of the order with `orderId`.
    void tapCard(qint64 orderId)
    {
        // The signal is emitted directly, so the card needn't be scrolled into view or laid out.
        // An unknown id adds a failure but doesn't stop the test, which then goes on without a
        // selection.
        auto* model = static_cast<OrderListModel*>(_screen->list().model());
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->orderAt(row).orderId == orderId) {
                // As the view reports a tap on the card.
                emit _screen->list().clicked(model->index(row));
                return;
            }
        }
        ADD_FAILURE() << "no card for order " << orderId;
    }

    // Each character is sent as a key press of its own, so the field sees one edit per character,
    // as in real typing. The key code is 0 because the text carries the input, and sending
    // straight to the widget makes the focus irrelevant.
    static void type(QWidget* field, const QString& text)
    {
        for (const QChar character : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
            QApplication::sendEvent(field, &press);
        }
    }

    // Searches everything under the navigator, covered routes included, and gives the first match
    // or null. A hit proves that the widget exists, not that it is visible.
    template <typename T = QWidget> T* find(const char* name)
    {
        return _navigator.findChild<T*>(QString::fromLatin1(name));
    }

    // The panel's button `name` once the panel shows the tapped order.
    QAbstractButton* panelButton(const char* name)
    {
        const QString objectName = QString::fromLatin1(name);
        OrdersNotifier& orders = hub();
        OrderDetailPanel& panel = _screen->panel();
        // While a load runs the answer is null, so a button left from the order shown before isn't
        // taken for the new one. The button is looked up afresh each time, and isHidden() asks
        // whether the button itself was hidden, whatever the state of its parents.
        const auto shown = [&orders, &panel, &objectName]() -> QAbstractButton* {
            const OrdersState& state = orders.state();
            if (state.isLoading || state.isRefreshing || state.isLoadingDetail) {
                return nullptr;
            }
            QAbstractButton* button = panel.findChild<QAbstractButton*>(objectName);
            return button != nullptr && !button->isHidden() ? button : nullptr;
        };
        test::waitUntil(&orders, &NotifierBase::changed, [&shown] { return shown() != nullptr; });
        // Looks once more after the wait, so the result is null when the button never came.
        // Callers check for null before they tap.
        return shown();
    }

    QString panelTitle()
    {
        // A panel without a title label gives an empty string, which fails a comparison instead of
        // crashing the test.
        auto* title = _screen->panel().findChild<QLabel*>(QStringLiteral("orderDetailTitle"));
        return title ? title->text() : QString();
    }

    QStringList notices()
    {
        QStringList texts;
        for (SnackBar* notice : _navigator.findChildren<SnackBar*>()) {
            texts.append(notice->findChild<QLabel*>()->text());
        }
        return texts;
    }

    void settleHub()
    {
        // This sees only loads whose flags are already up. A load that has yet to start needs a
        // wait of its own first, as the constructor does with waitForRequests.
        OrdersNotifier& orders = hub();
        test::waitUntil(&orders, &NotifierBase::changed, [&orders] {
            return !orders.state().isLoading && !orders.state().isRefreshing && !orders.state().isLoadingDetail;
        });
    }

    CheckoutResult _first;
    CheckoutResult _second;
    Navigator _navigator;
    OrdersScreen* _screen = nullptr;
};

// The pause is 250 ms and starts again with each edit. The first digits wait 200 ms, the rest are
// typed, and 249 ms later nothing is filtered although 449 ms have passed since the first part.
// One more millisecond completes the pause. The order id needs more than three digits, or the
// second part would type nothing.
TEST_F(OrdersScreenTest, TheSearchAppliesOnlyOnceTheTypingPauses)
{
    ASSERT_EQ(shownOrders(), 2);
    QLineEdit* search = find<KestroTextField>("ordersSearchField")->lineEdit();

    type(search, QString::number(_second.orderId).left(3));
    _clock.advance(std::chrono::milliseconds(200));
    type(search, QString::number(_second.orderId).mid(3));
    _clock.advance(std::chrono::milliseconds(249));
    EXPECT_EQ(shownOrders(), 2);

    _clock.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(shownOrders(), 1);
    EXPECT_EQ(hub().state().searchQuery, QString::number(_second.orderId));
}

// The query lives in the hub, which both screens share through the container, so a new screen
// finds its list filtered already. Its search field has to show that query, or the cashier would
// see one order with no sign of why.
TEST_F(OrdersScreenTest, ALaterVisitShowsTheQueryItsListIsStillFilteredBy)
{
    const QString query = QString::number(_second.orderId);
    type(find<KestroTextField>("ordersSearchField")->lineEdit(), query);
    _clock.advance(std::chrono::milliseconds(250));
    ASSERT_EQ(shownOrders(), 1);

    auto* later = static_cast<OrdersScreen*>(read(ordersScreenEntry).make(_container));
    // Counted before the push, because the new screen asks for its lists only once it has been
    // shown.
    const qsizetype listLoads = _backend.requestsTo(QStringLiteral("GET"), QStringLiteral("/orders")).size();
    _navigator.push(new PageRoute(later));
    EXPECT_EQ(later->findChild<KestroTextField*>(QStringLiteral("ordersSearchField"))->text(), query);
    EXPECT_EQ(later->list().model()->rowCount(), 1);
    // Its own refresh after its first frame has asked for the lists before the test ends.
    EXPECT_TRUE(_backend.waitForRequests(QStringLiteral("GET"), QStringLiteral("/orders"), listLoads + 1));
}

TEST_F(OrdersScreenTest, TheLaterOfTwoQuickTapsIsTheDetailShown)
{
    // Held before the first tap, so a request for the first order's detail would stay open until
    // the second order has been chosen and settled. Releasing it afterwards makes the older answer
    // the last to arrive, which mustn't replace the newer selection.
    const auto held = _backend.holdNext(QStringLiteral("GET"), QStringLiteral("/orders/%1").arg(_first.orderId));
    tapCard(_first.orderId);
    tapCard(_second.orderId);
    settleHub();
    held->release();
    settleHub();
    test::runPostedEvents();

    EXPECT_EQ(panelTitle(), QStringLiteral("Order #%1").arg(_second.orderId));
}

// On a counter screen the list and the open order stand side by side, 5 to 6,
// however wide the panel's buttons are: they wrap instead.
TEST_F(OrdersScreenTest, TheListAndTheOpenOrderShareTheWidthFiveToSixOnCounterScreens)
{
    // Both sizes run in one test, and the trace adds the window's width to a failure so that it is
    // clear which of them broke.
    for (const QSize window : {QSize(1280, 800), QSize(1024, 768)}) {
        SCOPED_TRACE(window.width());
        _navigator.resize(window);
        tapCard(_first.orderId);
        ASSERT_NE(panelButton("orderActionVoid"), nullptr);
        test::runPostedEvents();

        const QWidget& panel = _screen->panel();
        const QWidget& listSide = *_screen->list().parentWidget();
        // QRect::right() is the last pixel inside the rectangle, so this asks for at least 15
        // clear pixels between the list and the panel.
        EXPECT_LE(listSide.geometry().right() + 16, panel.geometry().left());
        // A list side of 500 pixels calls for a panel of 600, give or take 2 for rounding the
        // shares to whole pixels.
        EXPECT_NEAR(listSide.width() * 6.0 / 5.0, panel.width(), 2.0);
        EXPECT_LE(panel.mapTo(&_navigator, QPoint(panel.width(), 0)).x(), window.width());
        for (const QWidget* button : panel.findChildren<QAbstractButton*>()) {
            // Hidden buttons are left out, since their geometry needn't come from the present
            // layout. The others are mapped into the panel because they may sit in nested widgets.
            if (button->isVisible()) {
                EXPECT_TRUE(panel.rect().contains(QRect(button->mapTo(&panel, QPoint()), button->size())))
                    << button->objectName().toStdString();
            }
        }
    }
}

// The limit lies between 899 and 900 pixels: the first gives the narrow form, where the screen's
// own panel is hidden, and the second gives the wide one. The sheet carries a panel of its own, so
// its title is looked up there and not through panelTitle().
TEST_F(OrdersScreenTest, TheNarrowFormOpensTheDetailInASheet)
{
    _navigator.resize(899, 800);
    test::runPostedEvents();
    EXPECT_FALSE(_screen->isWide());
    EXPECT_FALSE(_screen->panel().isVisible());

    tapCard(_first.orderId);

    ASSERT_TRUE(test::waitUntil(&_navigator, &Navigator::stackChanged,
                                [this] { return find("ordersDetailSheetPanel") != nullptr; }));
    EXPECT_EQ(find("ordersDetailSheetPanel")->findChild<QLabel*>(QStringLiteral("orderDetailTitle"))->text(),
              QStringLiteral("Order #%1").arg(_first.orderId));

    _navigator.resize(900, 800);
    test::runPostedEvents();
    EXPECT_TRUE(_screen->isWide());
}

TEST_F(OrdersScreenTest, ParkAndRecallInTheNarrowFormLeavesTheTabInTheCartAndTheRegisterOnTop)
{
    // The tab is sold after the constructor's refresh, so the hub needs another one before its
    // card can be tapped. "paylater" leaves the order unpaid, which makes it one that can be
    // recalled.
    const CheckoutResult tab = sell(QStringLiteral("pos_1741500000000_3"), 1, QStringLiteral("paylater"));
    ASSERT_GT(tab.orderId, 0);
    test::await(hub().refreshOrders());
    CartNotifier& cart = read(cartProvider);
    // The cart mustn't be empty: recalling a tab over these two drinks is what raises the question
    // of parking them.
    cart.addCustomItem(std::nullopt, QStringLiteral("Mint Lassi"), 2, 250);
    _navigator.resize(899, 800);
    test::runPostedEvents();

    tapCard(tab.orderId);
    ASSERT_TRUE(test::waitUntil(&_navigator, &Navigator::stackChanged,
                                [this] { return find("ordersDetailSheetPanel") != nullptr; }));
    auto* recall = find("ordersDetailSheetPanel")->findChild<QAbstractButton*>(QStringLiteral("orderActionRecall"));
    ASSERT_NE(recall, nullptr);
    test::tap(recall);
    ASSERT_TRUE(
        test::waitUntil(&_navigator, &Navigator::stackChanged, [this] { return find("recallParkButton") != nullptr; }));
    test::tap(find("recallParkButton"));

    // The sheet, the parking question and the orders screen all have to go, which leaves the
    // register alone at depth 1.
    ASSERT_TRUE(test::waitUntil(&_navigator, &Navigator::stackChanged, [this] { return _navigator.depth() == 1; }));
    EXPECT_EQ(cart.state().activeOrderId, tab.orderId);
    ASSERT_TRUE(cart.parkedTicket().has_value());
    // The 2 are the drinks that were in the cart. The tab holds a single plate, so a mix-up of the
    // two tickets would show here.
    EXPECT_EQ(cart.parkedTicket()->totalItemsCount(), 2);
}

class OrdersScreenOnTheManagerDialogTest : public OrdersScreenTest {
protected:
    OrdersScreenOnTheManagerDialogTest()
        : OrdersScreenTest(Manager::onTheDialog)
    {
    }

    // Types the seed manager's PIN on the manager dialog once it shows.
    void typeManagerPin(const QString& actionType)
    {
        // The dialog has to be visible, not just present, before its pad is tapped.
        const auto shownDialog = [this]() -> ManagerPinDialog* {
            auto* dialog = _navigator.findChild<ManagerPinDialog*>(QStringLiteral("managerPinDialog"));
            return dialog != nullptr && dialog->isVisible() ? dialog : nullptr;
        };
        // The timer's timeout serves as the signal to wait on, so the dialog is looked for again
        // every 10 ms.
        QTimer turn;
        turn.start(10);
        // A fatal check in a helper leaves only the helper, so a test goes on after it and fails
        // again at its next wait.
        ASSERT_TRUE(test::waitUntil(&turn, &QTimer::timeout, [&] { return shownDialog() != nullptr; }))
            << "no manager dialog";
        EXPECT_EQ(shownDialog()->controller().request().actionType, actionType);
        test::tapDigits(shownDialog()->findChild<QWidget*>(QStringLiteral("managerPinPad")), managerPin);
    }
};

// One of the two plates is refunded, so the order has to end as partly refunded. The test follows
// the refund through the PIN, the request, the receipt and the reloaded detail.
TEST_F(OrdersScreenOnTheManagerDialogTest, ARefundOfSomeUnitsIsSentPrintedAndShownAsPartial)
{
    tapCard(_second.orderId);
    QAbstractButton* refundButton = panelButton("orderActionRefund");
    ASSERT_NE(refundButton, nullptr);
    // The print queue waits on the clock between jobs, so without this the receipt might never
    // come out.
    keepClockRunning();
    test::tap(refundButton);
    test::runPostedEvents();
    ASSERT_NE(find("refundPlus_0"), nullptr);

    test::tap(find("refundPlus_0"));
    test::tap(find("refundConfirmButton"));
    typeManagerPin(QStringLiteral("refund"));

    ASSERT_TRUE(_backend.waitForRequests(QStringLiteral("POST"), QStringLiteral("/orders/*/refund")));
    const QList<test::RecordedRequest> sent =
        _backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/orders/*/refund"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().json()["items"][0]["quantity"], 1);
    EXPECT_EQ(sent.first().json()["pin"], managerPin.toStdString());
    EXPECT_FALSE(test::await(_cashierPrinter->nextJob()).isEmpty());
    OrdersNotifier& orders = hub();
    // The banner is read only after the hub holds the reloaded detail and no load is running;
    // earlier it could still describe the order before the refund.
    EXPECT_TRUE(test::waitUntil(&orders, &NotifierBase::changed, [&orders] {
        return orders.state().selectedOrderDetail && orders.state().selectedOrderDetail->isPartiallyRefunded()
            && !orders.state().isLoadingDetail;
    }));
    auto* banner = _screen->panel().findChild<QLabel*>(QStringLiteral("orderDetailBanner"));
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->text().startsWith(QStringLiteral("PARTIALLY REFUNDED (")));
}

// A discounted order's refund caption names three figures: at the smaller
// counter size it wraps within the dialog's margins, never cut by the buttons
// nor widening the dialog past its own padding, and the first unit chosen
// moves no key.
TEST_F(OrdersScreenTest, ADiscountedRefundsCaptionWrapsWithinTheDialog)
{
    // The coupon takes 10 % off, 120 of the 1200 for one plate, so the caption has a discount to
    // name. The client id ends in 3 because the constructor used 1 and 2.
    const CheckoutResult discounted = sell(QStringLiteral("pos_1741500000000_3"), 1, QStringLiteral("cash"),
                                           Json{{"code", "SAVE10"}, {"type", "P"}, {"discount", 10}});
    test::await(hub().refreshOrders());
    settleHub();
    _navigator.resize(1024, 768);
    tapCard(discounted.orderId);
    QAbstractButton* refundButton = panelButton("orderActionRefund");
    ASSERT_NE(refundButton, nullptr);
    test::tap(refundButton);
    test::runPostedEvents();
    QWidget* plus = find("refundPlus_0");
    ASSERT_NE(plus, nullptr);
    // The position is taken on the global screen, so a shift of the whole dialog counts as well as
    // one inside it.
    const QPoint plusBefore = plus->mapToGlobal(QPoint(0, 0));
    test::tap(plus);
    test::runPostedEvents();
    // Each layout asks the one around it in turn: all of them settle here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    EXPECT_EQ(plus->mapToGlobal(QPoint(0, 0)), plusBefore) << "the first unit chosen moved the key";
    auto* caption = find<QLabel>("refundCaption");
    auto* notes = find("refundNotesField");
    ASSERT_NE(caption, nullptr);
    ASSERT_NE(notes, nullptr);
    QWidget* dialog = notes->parentWidget();
    // Makes sure the long caption is the one measured; a short one would fit whatever the layout
    // did.
    EXPECT_TRUE(caption->text().contains(QStringLiteral("Discount:"))) << caption->text().toStdString();
    // The text is measured with word wrap in the label's own area. Text that needs more height or
    // width than the label has gives a rectangle that sticks out of it.
    const QRect box = caption->contentsRect();
    EXPECT_TRUE(box.contains(caption->fontMetrics().boundingRect(box, Qt::TextWordWrap, caption->text())))
        << "the caption is cut";
    // Both areas are mapped into the dialog so that their edges compare. The notes field stands
    // for the width of the dialog's content.
    const QRect captionArea(caption->mapTo(dialog, QPoint(0, 0)), caption->size());
    const QRect notesArea(notes->mapTo(dialog, QPoint(0, 0)), notes->size());
    EXPECT_LE(captionArea.right(), notesArea.right()) << "the caption reaches past the dialog's content";
    EXPECT_TRUE(dialog->parentWidget()->rect().contains(dialog->geometry())) << "the dialog is wider than its card";
}

// The scripted manager gives a PIN and the back end turns it down. The dialog has to stay with its
// button enabled, so the cashier can try again without finding the order anew.
TEST_F(OrdersScreenTest, ARefusedVoidKeepsTheDialogOpenWithItsMessage)
{
    tapCard(_first.orderId);
    QAbstractButton* voidButton = panelButton("orderActionVoid");
    _backend.setReply(
        QStringLiteral("POST"), QStringLiteral("/orders/*/void"),
        {403, Json{{"success", false}, {"code", "INVALID_PIN"}, {"message", "Manager PIN is not valid."}}});
    ASSERT_NE(voidButton, nullptr);
    test::tap(voidButton);
    test::runPostedEvents();
    auto* dialog = find<VoidOrderDialog>("voidOrderDialog");
    ASSERT_NE(dialog, nullptr);

    ASSERT_NE(find("voidConfirmButton"), nullptr);
    test::tap(find("voidConfirmButton"));
    VoidOrderController& voiding = dialog->controller();
    test::waitUntil(&voiding, &NotifierBase::changed, [&voiding] { return !voiding.state().isBusy; });
    test::runPostedEvents();

    EXPECT_NE(find("voidOrderDialog"), nullptr);
    // The notice is put together from the reply set above: its code, the status 403 and its
    // message.
    EXPECT_TRUE(notices().contains(
        QStringLiteral("Void failed: ApiException [INVALID_PIN] (Status: 403): Manager PIN is not valid.")));
    EXPECT_TRUE(find("voidConfirmButton")->isEnabled());
}

TEST_F(OrdersScreenTest, ClosingTheVoidDialogWhileItsRequestRunsLetsTheRequestFinishQuietly)
{
    tapCard(_first.orderId);
    QAbstractButton* voidButton = panelButton("orderActionVoid");
    ASSERT_NE(voidButton, nullptr);
    test::tap(voidButton);
    test::runPostedEvents();
    ASSERT_NE(find("voidConfirmButton"), nullptr);
    // Held before the confirm button is tapped, so the request is sure to be open when the dialog
    // goes.
    const auto held = _backend.holdNext(QStringLiteral("POST"), QStringLiteral("/orders/*/void"));

    test::tap(find("voidConfirmButton"));
    // Waiting for the request to arrive proves that it was sent before the route is removed.
    // Otherwise the test might close the dialog with nothing under way.
    ASSERT_TRUE(_backend.waitForRequests(QStringLiteral("POST"), QStringLiteral("/orders/*/void")));
    _navigator.removeRoute(_navigator.topRoute());
    test::runPostedEvents();
    EXPECT_EQ(find("voidOrderDialog"), nullptr);
    // Counted before the release, so the extra list load can only follow the end of the void.
    const qsizetype listLoads = _backend.requestsTo(QStringLiteral("GET"), QStringLiteral("/orders")).size();
    held->release();

    // The void call ends: the hub reloads its lists after it.
    EXPECT_TRUE(_backend.waitForRequests(QStringLiteral("GET"), QStringLiteral("/orders"), listLoads + 1));
    settleHub();
    drainDatabase();
    // The notices are joined because contains() on a list compares whole strings, and here the
    // word mustn't appear inside one either.
    EXPECT_FALSE(notices().join(QLatin1Char('\n')).contains(QStringLiteral("voided")));
}

} // namespace
