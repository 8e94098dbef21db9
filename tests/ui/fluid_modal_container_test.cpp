/*
 * Checks how a modal card takes its width from the screen, limits its height by scrolling its
 * body, fills its header and answers when it closes. The fixture puts a Navigator in the window of
 * the shared controls fixture, and the navigator's geometry serves as the screen. Dialogs are
 * opened by a detached coroutine that writes the answer into an optional held by the test, so that
 * optional must live until the dialog has closed. Posted events are run after opening and after
 * closing, before the results are read.
 */
#include "ui/fluid_modal_container.h"

#include "core/controls/controls_fixture.h"
#include "core/utils/detached_task.h"

#include "support/next_turn.h"
#include "support/qstring_printer.h"
#include "ui/navigator.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <optional>

namespace {

// The two optionals tell three states apart: the outer one is empty while the dialog is open, the
// inner one is empty when it closed without a value, and both are set when it closed with one. The
// task is taken by value, so the coroutine keeps it alive while it waits.
QCoro::Task<> remember(QCoro::Task<std::optional<int>> dialog, std::optional<std::optional<int>>* outcome)
{
    *outcome = co_await std::move(dialog);
}

} // namespace

class FluidModalContainerTest : public test::ControlsFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, since the navigator becomes a child of its window,
        // which also deletes it.
        ControlsFixture::SetUp();
        _navigator = new Navigator(&_window);
        _navigator->show();
    }

    void screen(int width, int height) { _navigator->setGeometry(0, 0, width, height); }

    FluidModalContainer* card(FluidModalContainer::Parameters parameters)
    {
        return new FluidModalContainer(std::move(parameters));
    }

    static FluidModalContainer::Parameters parameters(int bodyHeight = 120)
    {
        FluidModalContainer::Parameters result;
        result.title = QStringLiteral("Cash Movement");
        result.subtitle = QStringLiteral("Record paid in or paid out");
        auto* body = new QLabel(QStringLiteral("Body"));
        body->setMinimumHeight(bodyHeight);
        result.child = body;
        result.width = 580;
        return result;
    }

    // Opens content as a dialog; outcome is set when it closes.
    void open(FluidModalContainer* content, std::optional<std::optional<int>>* outcome)
    {
        // Nobody awaits this task, so the outcome pointer is the only way the answer comes back to
        // the test.
        runDetached(remember(FluidModalContainer::show<int>(_navigator, content), outcome), QStringLiteral("Test"));
        test::runPostedEvents();
    }

    Navigator* _navigator = nullptr;
};

TEST_F(FluidModalContainerTest, WidthRulesFollowTheScreen)
{
    // On a 400 screen the wish of 580 gives way to 376, which is 94% of the screen; on 300 it
    // gives way to 282. On 1280 the wish of 640 fits and is kept. The minimum is 320 until the
    // screen gets too narrow for it: at 300 it falls to 270, or 90%.
    const struct {
        double wished;
        double screen;
        double width;
        double minimumWidth;
    } cases[] = {
        {580, 400, 376, 320},
        {580, 300, 282, 270},
        {640, 1280, 640, 320},
    };
    for (const auto& testCase : cases) {
        const auto constraint = FluidModalContainer::widthFor(testCase.wished, testCase.screen);
        EXPECT_DOUBLE_EQ(constraint.width, testCase.width) << testCase.screen;
        EXPECT_DOUBLE_EQ(constraint.minimumWidth, testCase.minimumWidth) << testCase.screen;
    }
}

TEST_F(FluidModalContainerTest, ShownCardIsSizedByTheScreenAndItsBodyScrollsPastTheMaximum)
{
    // A wish of 200 is raised to the minimum of 320. A body of 2000 would overflow the screen, so
    // the card stops at 704, which is 88% of 800.
    const struct {
        int screenWidth;
        int screenHeight;
        int wished;
        int bodyHeight;
        int expectedWidth;
        int expectedHeight; // -1: follows the content
    } cases[] = {
        {400, 800, 580, 120, 376, -1},
        {300, 800, 580, 120, 282, -1},
        {1280, 800, 200, 120, 320, -1},
        {1280, 800, 640, 2000, 640, 704},
    };
    for (const auto& testCase : cases) {
        screen(testCase.screenWidth, testCase.screenHeight);
        FluidModalContainer::Parameters wanted = parameters(testCase.bodyHeight);
        wanted.width = testCase.wished;
        FluidModalContainer* modal = card(std::move(wanted));
        std::optional<std::optional<int>> outcome;
        open(modal, &outcome);
        EXPECT_EQ(modal->width(), testCase.expectedWidth) << testCase.screenWidth;
        auto* body = modal->findChild<QScrollArea*>(QStringLiteral("kestroModalBody"));
        if (testCase.expectedHeight < 0) {
            EXPECT_LT(modal->height(), testCase.screenHeight * 0.88);
            // A scroll range of zero means that the whole body fits.
            EXPECT_EQ(body->verticalScrollBar()->maximum(), 0);
        } else {
            EXPECT_EQ(modal->height(), testCase.expectedHeight);
            EXPECT_GT(body->verticalScrollBar()->maximum(), 0);
        }
        EXPECT_EQ(modal->geometry().center(), modal->parentWidget()->rect().center());
        // Must happen while outcome is still in scope: closing the dialog resumes the coroutine,
        // which writes through the pointer to it. The next round also needs an empty stack.
        _navigator->removeAll();
        test::runPostedEvents();
    }
}

TEST_F(FluidModalContainerTest, HeaderShowsActionsOrTheCloseButtonOrNothing)
{
    const auto closeButton = [](FluidModalContainer* modal) {
        return modal->findChild<QAbstractButton*>(QStringLiteral("kestroModalClose"));
    };

    FluidModalContainer::Parameters withActions = parameters();
    withActions.headerActions = new QPushButton(QStringLiteral("Refresh"));
    // Asked for on purpose together with actions, to show that the actions win and no close button
    // is made.
    withActions.showCloseButton = true;
    // This card is never handed to a navigator, so the test owns it and deletes it.
    std::unique_ptr<FluidModalContainer> actions(card(std::move(withActions)));
    EXPECT_EQ(closeButton(actions.get()), nullptr);
    EXPECT_NE(actions->findChild<QPushButton*>(), nullptr);

    FluidModalContainer::Parameters bare = parameters();
    bare.showCloseButton = false;
    std::unique_ptr<FluidModalContainer> nothing(card(std::move(bare)));
    EXPECT_EQ(closeButton(nothing.get()), nullptr);

    // Leaves showCloseButton at its default, which must give a close button when there are no
    // actions.
    std::unique_ptr<FluidModalContainer> closable(card(parameters()));
    QAbstractButton* close = closeButton(closable.get());
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->toolTip(), QStringLiteral("Close"));
    EXPECT_GE(close->minimumWidth(), 48);
    EXPECT_GE(close->minimumHeight(), 48);
    EXPECT_EQ(closable->findChild<QLabel*>(QStringLiteral("kestroModalTitle"))->text(),
              QStringLiteral("Cash Movement"));
    EXPECT_EQ(closable->findChild<QLabel*>(QStringLiteral("kestroModalSubtitle"))->text(),
              QStringLiteral("Record paid in or paid out"));
}

TEST_F(FluidModalContainerTest, TheCloseButtonClosesTheDialogWithoutAValue)
{
    screen(800, 600);
    FluidModalContainer* modal = card(parameters());
    std::optional<std::optional<int>> outcome;
    open(modal, &outcome);
    ASSERT_TRUE(modal->isVisible());
    // The outer optional is still empty: the dialog is open and has not answered.
    EXPECT_FALSE(outcome.has_value());

    modal->findChild<QAbstractButton*>(QStringLiteral("kestroModalClose"))->click();
    test::runPostedEvents();
    ASSERT_TRUE(outcome.has_value());
    // Closed, but with no value: the outer optional is set and the inner one is empty.
    EXPECT_FALSE(outcome->has_value());
}
