/*
 * Tests the notice bar that floats over a navigator: where it sits, its colours, how long it stays
 * and what replaces or outlives it. Time comes from a manual clock handed to each notice, so a
 * test moves it forward by exact steps instead of waiting. Bars are looked up among the
 * navigator's descendants, since that is where showMessage puts them when the given widget has a
 * navigator above it.
 */
#include "ui/snack_bar.h"

#include "core/controls/control_painting.h"
#include "core/theme/app_theme.h"
#include "support/ink.h"
#include "support/manual_clock.h"
#include "support/qstring_printer.h"
#include "ui/navigator.h"
#include "ui/page_route.h"

#include <QImage>
#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

class SnackBarTest : public ::testing::Test {
protected:
    SnackBarTest()
    {
        navigator.resize(800, 600);
        screen = new QLabel(QStringLiteral("register"));
        navigator.push(new PageRoute(screen));
        navigator.show();
    }

    // Counts visible bars only, so one that is hidden but not yet deleted does not count. A widget
    // is visible only if its ancestors are, hence the show() in the constructor.
    QList<SnackBar*> shownBars() const
    {
        QList<SnackBar*> shown;
        for (auto* bar : navigator.findChildren<SnackBar*>()) {
            if (bar->isVisible()) {
                shown.append(bar);
            }
        }
        return shown;
    }

    static QString text(const SnackBar* bar)
    {
        return bar->findChild<QLabel*>(QStringLiteral("snackBarMessage"))->text();
    }

    // Declared before the navigator so that it is destroyed after it, and so after the bars the
    // navigator owns.
    test::ManualClock clock{QDateTime(QDate(2025, 3, 9), QTime(10, 0))};
    Navigator navigator;
    QLabel* screen = nullptr;
};

} // namespace

TEST_F(SnackBarTest, FloatsAtTheBottomOfTheRootNavigator)
{
    SnackBar* bar = SnackBar::showMessage(screen, clock, QStringLiteral("Saved"), SnackBarKind::success);

    EXPECT_EQ(bar->parentWidget(), &navigator);
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height: a 16
    // pixel margin gives 583.
    EXPECT_EQ(bar->geometry().bottom(), 600 - 16 - 1);
    // QRect::center() rounds down. A width of 300 spans 250 to 549 with its centre at 399; 301
    // spans 250 to 550 with its centre at 400.
    EXPECT_EQ(bar->geometry().center().x(), 400 - 1 + bar->width() % 2);
}

// The theme's style sheet gives every widget the primary text colour; a notice
// still writes in its own colour, legibly, on the colour of its kind in the
// theme in force.
TEST_F(SnackBarTest, WritesInItsOwnColourOnTheColourOfItsKindInTheThemeInForce)
{
    const QColor white(Qt::white);
    const QColor black(Qt::black);
    const QColor grey(0x33, 0x33, 0x33);
    const AppTheme light = AppTheme::light();
    const AppTheme dark = AppTheme::dark();
    struct Case {
        const char* name;
        const AppTheme& theme;
        SnackBarKind kind;
        QColor background;
        QColor text;
    };
    const Case cases[] = {
        {"light success", light, SnackBarKind::success, light.colors->success, white},
        {"light failure", light, SnackBarKind::danger, light.colors->danger, white},
        {"light plain", light, SnackBarKind::neutral, grey, white},
        {"dark success", dark, SnackBarKind::success, dark.colors->success, black},
        {"dark failure", dark, SnackBarKind::danger, dark.colors->danger, black},
        {"dark plain", dark, SnackBarKind::neutral, grey, white},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Applied before the notice is shown, so each case sees the bar made under its own theme.
        testCase.theme.apply(navigator);
        SnackBar* bar = SnackBar::showMessage(screen, clock, QStringLiteral("Kitchen firing failed"), testCase.kind);
        const QImage image = bar->grab().toImage();
        const QRect message = bar->findChild<QLabel*>(QStringLiteral("snackBarMessage"))->geometry();

        // Eight pixels in from the left edge, at half height, the bar is expected to show its bare
        // background.
        EXPECT_EQ(image.pixelColor(8, bar->height() / 2), testCase.background);
        const QColor ink = test::strongestInk(image, message, testCase.background);
        EXPECT_EQ(ink, testCase.text) << ink.name().toStdString();
        // 4.5 to 1 is the WCAG AA minimum for text of normal size.
        EXPECT_GE(ControlPainting::contrastRatio(ink, testCase.background), 4.5);
    }
}

TEST_F(SnackBarTest, StaysForTheStandardTimeUnlessToldOtherwise)
{
    SnackBar::showMessage(screen, clock, QStringLiteral("Saved"));
    // The two steps pin the limit to the millisecond: still there at 3999, gone at 4000.
    clock.advance(3999ms);
    ASSERT_EQ(shownBars().size(), 1);
    clock.advance(1ms);
    EXPECT_TRUE(shownBars().isEmpty());

    SnackBar::showMessage(screen, clock, QStringLiteral("Kitchen tokens sent"), SnackBarKind::neutral, 2s);
    clock.advance(1999ms);
    ASSERT_EQ(shownBars().size(), 1);
    clock.advance(1ms);
    EXPECT_TRUE(shownBars().isEmpty());
}

TEST_F(SnackBarTest, ANewNoticeTakesThePlaceOfTheCurrentOne)
{
    SnackBar::showMessage(screen, clock, QStringLiteral("First"), SnackBarKind::success);
    SnackBar::showMessage(screen, clock, QStringLiteral("Second"), SnackBarKind::danger);

    const auto shown = shownBars();
    // An assertion rather than an expectation, because first() must not be called on an empty
    // list.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(text(shown.first()), QStringLiteral("Second"));
}

TEST_F(SnackBarTest, OutlivesItsScreenAndFloatsAboveLaterRoutes)
{
    // Shown by a screen that is then replaced, as after a shift handover.
    SnackBar* bar = SnackBar::showMessage(screen, clock, QStringLiteral("Shift transferred"), SnackBarKind::success);
    navigator.pushAndRemoveAll(new PageRoute(new QLabel(QStringLiteral("pin pad"))));

    // Stops the test if the bar went with its screen, before the pointer is used below.
    ASSERT_EQ(shownBars().size(), 1);
    // childAt returns the topmost widget at a point, so it names the bar only if the bar is
    // stacked above the new page. The point is just inside the corner, clear of the message label,
    // which would be returned instead.
    EXPECT_EQ(navigator.childAt(bar->geometry().topLeft() + QPoint(4, 4)), bar);
}

TEST_F(SnackBarTest, WithoutANavigatorItFloatsOnTheWindow)
{
    // The bar belongs to this local window and is destroyed with it, while the fixture's clock
    // still exists.
    QWidget window;
    window.resize(400, 300);
    auto* field = new QLabel(QStringLiteral("field"), &window);

    SnackBar* bar = SnackBar::showMessage(field, clock, QStringLiteral("Copied"));

    EXPECT_EQ(bar->parentWidget(), &window);
    EXPECT_EQ(bar->width(), 400 - 2 * 16);
}
