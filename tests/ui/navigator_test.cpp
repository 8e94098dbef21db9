/*
 * Exercises a Navigator as a stack of routes: which of them are shown, what each waiting caller is
 * answered, and how overlays treat a tap beside them. Tests of answers take the awaitable result
 * while the route is still on the stack, then close the route and await the result last. A route
 * that is popped without a value, removed or deleted answers with none, so its caller is not left
 * waiting. The overlay tests at the end tap through the window and look at both the stack and the
 * clicks that reached the page's button.
 */
#include "ui/navigator.h"

#include "pos/repositories/param_case_name.h"
#include "support/await.h"
#include "support/qstring_printer.h"
#include "support/tap.h"
#include "ui/dialog_route.h"
#include "ui/page_route.h"
#include "ui/sheet_route.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

class NavigatorTest : public ::testing::Test {
protected:
    NavigatorTest()
    {
        navigator->resize(800, 600);
        navigator->show();
    }

    // Returns the route and not the label, so that a test can take its result or compare it with
    // the top of the stack.
    Route* pushPage(const QString& name)
    {
        auto* page = new QLabel(name);
        page->setObjectName(name);
        return navigator->push(new PageRoute(page));
    }

    // A page whose button in its top left corner counts its taps.
    QPushButton* pushPageWithButton()
    {
        auto* page = new QWidget;
        auto* button = new QPushButton(QStringLiteral("Orders"), page);
        button->setGeometry(10, 10, 120, 40);
        // The handler writes to the fixture and has no context object, so it stays connected for
        // as long as the button lives.
        QObject::connect(button, &QPushButton::clicked, [this] { ++buttonTaps; });
        navigator->push(new PageRoute(page));
        return button;
    }

    // Declared before the navigator and so destroyed after it: the click handler's counter
    // outlives the button that uses it.
    int buttonTaps = 0;

    // Held by pointer so that a test can destroy it early and still await the answers.
    std::unique_ptr<Navigator> navigator = std::make_unique<Navigator>();
};

// Awaits a dialog opened from `screen`, then acts only if the screen is still shown.
QCoro::Task<> askThenAct(QPointer<QWidget> screen, bool* acted)
{
    const auto answer = co_await showDialog<bool>(screen, new QLabel(QStringLiteral("Sure?")));
    // Checked after the await, because the screen may have left while the dialog was open. The
    // QPointer turns null if the widget was deleted meanwhile, where a raw pointer would dangle.
    if (!Route::isMounted(screen)) {
        co_return;
    }
    *acted = answer.value_or(false);
}

// Counts the style changes a widget goes through.
class StyleChangeCounter : public QObject {
public:
    // The counter is a child of the widget it watches, so it is deleted together with it.
    explicit StyleChangeCounter(QWidget& widget)
        : QObject(&widget)
    {
        widget.installEventFilter(this);
    }

    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::StyleChange) {
            ++count;
        }
        // The base class returns false, so the event goes on to the widget and counting changes
        // nothing.
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// Under a style sheet a page built apart is styled again for each parent it
// moves into; a page its route builds is made where it stays.
TEST_F(NavigatorTest, APageItsRouteBuildsIsMadeInsideTheRouteInTheNavigator)
{
    const QString sheetBefore = qApp->styleSheet();
    qApp->setStyleSheet(QStringLiteral("QLabel { color: #123456; }"));
    Navigator* navigatorSeen = nullptr;
    StyleChangeCounter* styleChanges = nullptr;
    // The builder has to run before push returns, since styleChanges is dereferenced right
    // afterwards.
    const Route* route = navigator->push(new PageRoute([&](QWidget* routeWidget) {
        // Looked up while the page is being built, which shows that the route already sits in the
        // navigator by then.
        navigatorSeen = Navigator::of(routeWidget);
        auto* page = new QLabel(QStringLiteral("home"), routeWidget);
        // Attached as soon as the label exists, so a later move to another parent would be
        // counted.
        styleChanges = new StyleChangeCounter(*page);
        return page;
    }));
    const auto* page = route->findChild<QLabel*>();
    const int styleChangesOnTheWayIn = styleChanges->count;
    // The count is copied first, because changing the sheet sends style changes of its own. The
    // sheet is put back before the checks, since a failing ASSERT returns at once and would leave
    // it on for later tests.
    qApp->setStyleSheet(sheetBefore);

    EXPECT_EQ(navigatorSeen, navigator.get());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->parentWidget(), route);
    EXPECT_TRUE(page->isVisibleTo(navigator.get()));
    EXPECT_EQ(styleChangesOnTheWayIn, 0);
}

TEST_F(NavigatorTest, AwaitedPushReceivesTheValueItIsPoppedWith)
{
    pushPage(QStringLiteral("home"));
    auto result = pushPage(QStringLiteral("picker"))->result<QString>();

    EXPECT_TRUE(navigator->pop(QStringLiteral("cash")));

    EXPECT_EQ(test::await(std::move(result)), QStringLiteral("cash"));
    EXPECT_EQ(navigator->depth(), 1);
    // With one route left canPop() is false, yet pop() would still remove that route, as the next
    // test shows.
    EXPECT_FALSE(navigator->canPop());
}

TEST_F(NavigatorTest, PopWithoutValueAndPopOfAnEmptyStack)
{
    auto result = pushPage(QStringLiteral("home"))->result<QString>();

    EXPECT_TRUE(navigator->pop());
    // Popping an empty stack is no fault; it only reports that nothing was removed.
    EXPECT_FALSE(navigator->pop());
    EXPECT_EQ(test::await(std::move(result)), std::nullopt);
}

TEST_F(NavigatorTest, ValueOfAnotherTypeFailsTheAwaitingCaller)
{
    auto result = pushPage(QStringLiteral("home"))->result<QString>();

    // The wrong type does not show here: the error is kept for the caller that awaits a QString.
    navigator->pop(42);

    EXPECT_THROW(test::await(std::move(result)), std::logic_error);
}

TEST_F(NavigatorTest, OnlyTheTopPageAndTheOverlaysAboveItAreShown)
{
    Route* home = pushPage(QStringLiteral("home"));
    Route* orders = pushPage(QStringLiteral("orders"));
    EXPECT_FALSE(home->isVisible());
    EXPECT_TRUE(orders->isVisible());

    Route* sheet = navigator->push(new SheetRoute(new QLabel(QStringLiteral("sheet"))));
    Route* dialog = navigator->push(new DialogRoute(new QLabel(QStringLiteral("dialog"))));
    EXPECT_FALSE(home->isVisible());
    EXPECT_TRUE(orders->isVisible());
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(dialog->isVisible());
    // childAt finds the widget under the centre and Route::of climbs from it to its route, so this
    // checks the stacking order as well as visibility.
    EXPECT_EQ(Route::of(navigator->childAt(400, 300)), dialog);

    // Takes off the dialog, the sheet and the orders page in turn, which uncovers home.
    navigator->pop();
    navigator->pop();
    navigator->pop();
    EXPECT_TRUE(home->isVisible());
    EXPECT_EQ(navigator->topRoute(), home);
}

TEST_F(NavigatorTest, ReplaceAnswersTheReplacedRouteAndKeepsTheDepth)
{
    pushPage(QStringLiteral("home"));
    auto replaced = pushPage(QStringLiteral("gate"))->result<QString>();

    // The second argument answers the route that leaves, not the one that comes in.
    Route* registerPage =
        navigator->replace(new PageRoute(new QLabel(QStringLiteral("register"))), QStringLiteral("opened"));

    EXPECT_EQ(navigator->depth(), 2);
    EXPECT_EQ(navigator->topRoute(), registerPage);
    EXPECT_EQ(test::await(std::move(replaced)), QStringLiteral("opened"));
}

TEST_F(NavigatorTest, RemoveAllAnswersEveryRouteDialogsAndSheetsIncludedWithNone)
{
    Route* home = pushPage(QStringLiteral("home"));
    Route* orders = pushPage(QStringLiteral("orders"));
    auto* sheetContent = new QLabel(QStringLiteral("sheet"));
    Route* sheet = navigator->push(new SheetRoute(sheetContent));
    Route* dialog = navigator->push(new DialogRoute(new QLabel(QStringLiteral("dialog"))));
    // Taken while all four routes still exist, as the pointers must not be used once the stack is
    // cleared.
    QCoro::Task<std::optional<bool>> results[] = {home->result<bool>(), orders->result<bool>(), sheet->result<bool>(),
                                                  dialog->result<bool>()};

    navigator->removeAll();

    // Unmounted at once, before any caller resumes.
    EXPECT_FALSE(Route::isMounted(sheetContent));
    EXPECT_EQ(navigator->depth(), 0);
    for (auto& result : results) {
        EXPECT_EQ(test::await(std::move(result)), std::nullopt);
    }
}

TEST_F(NavigatorTest, PushAndRemoveAllLeavesOnlyTheNewRoute)
{
    auto home = pushPage(QStringLiteral("home"))->result<bool>();
    auto dialog = navigator->push(new DialogRoute(new QLabel(QStringLiteral("dialog"))))->result<bool>();

    // Takes the place of the page and the dialog alike, and both of their callers are answered
    // with none.
    Route* pinPad = navigator->pushAndRemoveAll(new PageRoute(new QLabel(QStringLiteral("pin pad"))));

    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_EQ(navigator->topRoute(), pinPad);
    EXPECT_TRUE(pinPad->isVisible());
    EXPECT_EQ(test::await(std::move(home)), std::nullopt);
    EXPECT_EQ(test::await(std::move(dialog)), std::nullopt);
}

TEST_F(NavigatorTest, RouteClosingItselfBelowTheTopLeavesTheRest)
{
    pushPage(QStringLiteral("home"));
    auto* dialogContent = new QLabel(QStringLiteral("dialog"));
    auto dialog = navigator->push(new DialogRoute(dialogContent))->result<int>();
    Route* sheet = navigator->push(new SheetRoute(new QLabel(QStringLiteral("sheet"))));

    // The sheet lies on top, so pop() would have closed that instead. Completing the route itself
    // takes it out of the middle, and the depth goes from 3 to 2.
    Route::of(dialogContent)->complete(7);

    EXPECT_EQ(test::await(std::move(dialog)), 7);
    EXPECT_EQ(navigator->depth(), 2);
    EXPECT_EQ(navigator->topRoute(), sheet);
}

TEST_F(NavigatorTest, DeletedRouteOrNavigatorAnswersWithNone)
{
    auto homeResult = pushPage(QStringLiteral("home"))->result<bool>();
    Route* deleted = pushPage(QStringLiteral("deleted"));
    auto deletedResult = deleted->result<bool>();
    auto remaining = navigator->push(new DialogRoute(new QLabel(QStringLiteral("dialog"))))->result<bool>();

    // Deleted directly, without a pop: the route must leave the stack by itself, or the navigator
    // would keep a dangling pointer.
    delete deleted;
    EXPECT_EQ(navigator->depth(), 2);
    EXPECT_EQ(test::await(std::move(deletedResult)), std::nullopt);

    // The two results outlive the navigator and its routes, and must still be answered.
    navigator.reset();
    EXPECT_EQ(test::await(std::move(remaining)), std::nullopt);
    EXPECT_EQ(test::await(std::move(homeResult)), std::nullopt);
}

TEST_F(NavigatorTest, CallerWhoseScreenWasRemovedDoesNotActOnTheAnswer)
{
    auto* screen = new QLabel(QStringLiteral("screen"));
    navigator->push(new PageRoute(screen));
    bool acted = false;
    // A QCoro task runs at once up to its first suspension, so the dialog is already open when the
    // depth is checked.
    auto task = askThenAct(screen, &acted);
    ASSERT_EQ(navigator->depth(), 2);

    // The lock clears the stack; the dialog answers none after its screen left.
    navigator->removeAll();
    test::await(std::move(task));

    EXPECT_FALSE(acted);
}

TEST_F(NavigatorTest, CallerWhoseScreenIsShownActsOnTheAnswer)
{
    auto* screen = new QLabel(QStringLiteral("screen"));
    navigator->push(new PageRoute(screen));
    bool acted = false;
    auto task = askThenAct(screen, &acted);

    // Pops the dialog and not the screen below it, so the screen is still mounted when the caller
    // resumes.
    navigator->pop(true);
    test::await(std::move(task));

    EXPECT_TRUE(acted);
}

TEST_F(NavigatorTest, OverlayFromAnUnmountedScreenShowsNothing)
{
    auto* screen = new QLabel(QStringLiteral("screen"));
    navigator->push(new PageRoute(screen));
    navigator->pop();
    // A QPointer, so that the test can see the content being deleted.
    QPointer<QLabel> content = new QLabel(QStringLiteral("late dialog"));

    auto answer = showDialog<bool>(screen, content);

    // The content was handed over, so it must be deleted even though it was never shown; otherwise
    // it would leak, having no parent.
    EXPECT_TRUE(content.isNull());
    EXPECT_EQ(navigator->depth(), 0);
    EXPECT_EQ(test::await(std::move(answer)), std::nullopt);
}

TEST_F(NavigatorTest, OverlayOutsideAnyNavigatorIsAFault)
{
    QLabel loose(QStringLiteral("loose"));

    // An unmounted screen is answered with none, but a widget that was never in a navigator raises
    // an error, because no stack could take the sheet.
    EXPECT_THROW(test::await(showSheet<bool>(&loose, new QLabel(QStringLiteral("sheet")))), std::logic_error);
}

TEST_F(NavigatorTest, OverlaysGoToTheRootNavigatorFromANestedOne)
{
    auto* inner = new Navigator;
    navigator->push(new PageRoute(inner));
    auto* label = new QLabel(QStringLiteral("nested page"));
    inner->push(new PageRoute(label));

    EXPECT_EQ(Navigator::of(label), inner);
    EXPECT_EQ(Navigator::rootOf(label), navigator.get());
    // The search begins at the widget itself, so a nested navigator finds itself and not the outer
    // one.
    EXPECT_EQ(Navigator::of(inner), inner);

    auto answer = showDialog<bool>(label, new QLabel(QStringLiteral("dialog")));
    // The outer stack holds the page with the inner navigator and now the dialog; the inner stack
    // still holds its single page.
    EXPECT_EQ(navigator->depth(), 2);
    EXPECT_EQ(inner->depth(), 1);
    navigator->pop(false);
    EXPECT_EQ(test::await(std::move(answer)), false);
}

// The first four flags set up the overlay and the tap, the last two say what must follow. Those
// two are separate because an overlay just opened closes and yet keeps the tap from the page.
struct OverlayLeftOpen {
    const char* name;
    bool isSheet;
    bool hasBeenCovered; // a dialog lay over it and closed
    bool isDismissible;
    bool isTapOnItsCard;
    bool isClosed;
    bool doesTheTapAct;
};

// GoogleTest finds this by its argument's namespace, so a failing case is printed by its name and
// not as raw bytes.
void PrintTo(const OverlayLeftOpen& value, std::ostream* out)
{
    *out << value.name;
}

class OverlayLeftOpenTest : public NavigatorTest, public ::testing::WithParamInterface<OverlayLeftOpen> { };

// A page's button beside an overlay, tapped through the window as a finger
// would: an overlay the cashier came back to gives way to the tap meant for
// the page; one just opened keeps the tap that closes it.
TEST_P(OverlayLeftOpenTest, GivesWayToTheTapOnlyWhenItCameBackIntoView)
{
    const OverlayLeftOpen& overlay = GetParam();
    QPushButton* button = pushPageWithButton();
    auto* card = new QLabel(QStringLiteral("card"));
    // Centred in 800 by 600, a dialog's card of this size begins at (250, 200), well clear of the
    // button, which ends before x 130 and y 50.
    card->setMinimumSize(300, 200);
    // The tap may delete the route, so it is held by a QPointer and tested for null afterwards.
    const QPointer<Route> route =
        overlay.isSheet ? navigator->push(new SheetRoute(card)) : navigator->push(new DialogRoute(card));
    if (overlay.hasBeenCovered) {
        // Opened and closed at once, which leaves the overlay on top again, but now as one that
        // came back into view.
        navigator->push(new DialogRoute(new QLabel(QStringLiteral("X-report"))))->complete();
    }
    route->setDismissible(overlay.isDismissible);
    ASSERT_EQ(navigator->topRoute(), route.data());

    // The cast gives both branches one type; a QLabel pointer and a QPushButton pointer have no
    // common type of their own.
    test::tapOnScreen(overlay.isTapOnItsCard ? static_cast<QWidget*>(card) : button);

    // Counts as closed whether the route is already deleted or only no longer active.
    EXPECT_EQ(route.isNull() || !route->isActive(), overlay.isClosed);
    EXPECT_EQ(buttonTaps, overlay.doesTheTapAct ? 1 : 0);
}

// A dialog come back into view closes and lets the tap through, so the button counts 1. One just
// opened closes but the button counts 0. One held open neither closes nor lets the tap through,
// even after being covered.
INSTANTIATE_TEST_SUITE_P(
    Overlays, OverlayLeftOpenTest,
    ::testing::Values(OverlayLeftOpen{"a dialog come back into view", false, true, true, false, true, true},
                      OverlayLeftOpen{"a sheet come back into view", true, true, true, false, true, true},
                      OverlayLeftOpen{"a dialog just opened", false, false, true, false, true, false},
                      OverlayLeftOpen{"a sheet just opened", true, false, true, false, true, false},
                      OverlayLeftOpen{"a dialog held open", false, true, false, false, false, false},
                      OverlayLeftOpen{"a tap on the card", false, true, true, true, false, false}),
    test::paramCaseName<OverlayLeftOpen>);

// Two overlays left open one over the other, and a tap beside both: each
// gives way in turn and the tap reaches the page.
TEST_F(NavigatorTest, ATapBesideOverlaysLeftOpenReachesThePageBeneathThemAll)
{
    QPushButton* button = pushPageWithButton();
    navigator->push(new SheetRoute(new QLabel(QStringLiteral("till control centre"))));
    navigator->push(new DialogRoute(new QLabel(QStringLiteral("cash drop"))));
    // Only this third overlay closes here, which takes the depth from 4 to 3 and brings the other
    // two back into view. The single tap must then clear both, leaving the page alone at depth 1.
    navigator->push(new DialogRoute(new QLabel(QStringLiteral("manager PIN"))))->complete();

    test::tapOnScreen(button);

    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_EQ(buttonTaps, 1);
}
