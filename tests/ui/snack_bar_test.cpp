#include "ui/snack_bar.h"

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

    test::ManualClock clock{QDateTime(QDate(2025, 3, 9), QTime(10, 0))};
    Navigator navigator;
    QLabel* screen = nullptr;
};

} // namespace

TEST_F(SnackBarTest, FloatsAtTheBottomInTheColourOfItsKind)
{
    OverlayColors colors;
    colors.noticeNeutral = QColor(1, 2, 3);
    colors.noticeSuccess = QColor(10, 200, 10);
    colors.noticeDanger = QColor(200, 10, 10);
    navigator.setOverlayColors(colors);
    struct Case {
        SnackBarKind kind;
        QColor expected;
    };
    const Case cases[] = {{SnackBarKind::neutral, colors.noticeNeutral},
                          {SnackBarKind::success, colors.noticeSuccess},
                          {SnackBarKind::danger, colors.noticeDanger}};
    for (const auto& testCase : cases) {
        SnackBar* bar = SnackBar::showMessage(screen, clock, QStringLiteral("Saved"), testCase.kind);
        EXPECT_EQ(bar->parentWidget(), &navigator);
        EXPECT_EQ(bar->geometry().bottom(), 600 - 16 - 1);
        EXPECT_EQ(bar->geometry().center().x(), 400 - 1 + bar->width() % 2);
        EXPECT_EQ(bar->grab().toImage().pixelColor(8, bar->height() / 2), testCase.expected);
    }
}

TEST_F(SnackBarTest, StaysForTheStandardTimeUnlessToldOtherwise)
{
    SnackBar::showMessage(screen, clock, QStringLiteral("Saved"));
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
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(text(shown.first()), QStringLiteral("Second"));
}

TEST_F(SnackBarTest, OutlivesItsScreenAndFloatsAboveLaterRoutes)
{
    // Shown by a screen that is then replaced, as after a shift handover.
    SnackBar* bar = SnackBar::showMessage(screen, clock, QStringLiteral("Shift transferred"), SnackBarKind::success);
    navigator.pushAndRemoveAll(new PageRoute(new QLabel(QStringLiteral("pin pad"))));

    ASSERT_EQ(shownBars().size(), 1);
    EXPECT_EQ(navigator.childAt(bar->geometry().topLeft() + QPoint(4, 4)), bar);
}

TEST_F(SnackBarTest, WithoutANavigatorItFloatsOnTheWindow)
{
    QWidget window;
    window.resize(400, 300);
    auto* field = new QLabel(QStringLiteral("field"), &window);

    SnackBar* bar = SnackBar::showMessage(field, clock, QStringLiteral("Copied"));

    EXPECT_EQ(bar->parentWidget(), &window);
    EXPECT_EQ(bar->width(), 400 - 2 * 16);
}
