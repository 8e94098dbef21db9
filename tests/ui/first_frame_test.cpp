#include "ui/first_frame.h"

#include "core/services/log_capture.h"
#include "support/await.h"
#include "support/next_turn.h"
#include "ui/navigator.h"
#include "ui/page_route.h"

#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

QCoro::Task<> count(int* runs)
{
    ++*runs;
    co_return;
}

QCoro::Task<> failLoadingStaff()
{
    throw std::runtime_error("staff list unavailable");
    co_return;
}

class FirstFrameTest : public ::testing::Test {
protected:
    FirstFrameTest()
    {
        navigator->resize(400, 300);
        navigator->show();
    }

    QLabel* pushScreen()
    {
        auto* screen = new QLabel(QStringLiteral("PIN pad"));
        navigator->push(new PageRoute(screen));
        return screen;
    }

    // Draws `screen` now, as the next frame would: shown (a page's content
    // otherwise shows a turn later) and painted (an offscreen window paints
    // only once the platform reports it exposed, so it is drawn here by hand).
    static void drawNow(QWidget* screen)
    {
        screen->show();
        screen->window()->grab();
    }

    std::unique_ptr<Navigator> navigator = std::make_unique<Navigator>();
    int runs = 0;
};

} // namespace

TEST_F(FirstFrameTest, RunsOnceAfterTheFirstFrameAndNotOnLaterOnes)
{
    QLabel* screen = pushScreen();
    afterFirstFrame(screen, QStringLiteral("PinPadScreen"), [this] { return count(&runs); });
    EXPECT_EQ(runs, 0);

    drawNow(screen);
    EXPECT_EQ(runs, 0); // not inside the frame, after it
    test::runPostedEvents();
    EXPECT_EQ(runs, 1);

    screen->setText(QStringLiteral("PIN pad, rebuilt"));
    drawNow(screen);
    test::runPostedEvents();
    EXPECT_EQ(runs, 1);
}

// A screen filled edge to edge by an opaque child is drawn without a paint of
// its own; that frame counts too.
TEST_F(FirstFrameTest, AScreenCoveredByItsContentCountsAsDrawn)
{
    auto* screen = new QWidget();
    auto* layout = new QVBoxLayout(screen);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* content = new QLabel(QStringLiteral("Orders"), screen);
    content->setAutoFillBackground(true);
    layout->addWidget(content);
    navigator->push(new PageRoute(screen));
    afterFirstFrame(screen, QStringLiteral("OrdersScreen"), [this] { return count(&runs); });

    drawNow(screen);
    test::runPostedEvents();

    EXPECT_EQ(runs, 1);
}

TEST_F(FirstFrameTest, AScreenGoneBeforeItsFirstFrameEndsRunsNothing)
{
    QLabel* removed = pushScreen();
    afterFirstFrame(removed, QStringLiteral("PinPadScreen"), [this] { return count(&runs); });
    drawNow(removed);
    navigator->removeAll();

    QLabel* neverDrawn = pushScreen();
    afterFirstFrame(neverDrawn, QStringLiteral("RegisterScreen"), [this] { return count(&runs); });
    navigator->removeAll();

    test::runPostedEvents();
    test::runPostedEvents();
    EXPECT_EQ(runs, 0);
}

TEST_F(FirstFrameTest, AFailingStepIsLoggedUnderItsScreen)
{
    const test::LogCapture log;
    QLabel* screen = pushScreen();
    afterFirstFrame(screen, QStringLiteral("PinPadScreen"), [] { return failLoadingStaff(); });

    drawNow(screen);
    test::runPostedEvents();

    EXPECT_EQ(log.linesContaining(QStringLiteral("⚠️ [PinPadScreen]: staff list unavailable")).size(), 1);
}
