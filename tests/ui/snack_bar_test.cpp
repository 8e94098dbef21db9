#include "ui/snack_bar.h"

#include "support/qstring_printer.h"
#include "ui/navigator.h"
#include "ui/page_route.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

QCoro::Task<> waitFor(std::chrono::milliseconds duration)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}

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
        SnackBar* bar = SnackBar::showMessage(screen, QStringLiteral("Saved"), testCase.kind);
        EXPECT_EQ(bar->parentWidget(), &navigator);
        EXPECT_EQ(bar->geometry().bottom(), 600 - 16 - 1);
        EXPECT_EQ(bar->geometry().center().x(), 400 - 1 + bar->width() % 2);
        EXPECT_EQ(bar->grab().toImage().pixelColor(8, bar->height() / 2), testCase.expected);
    }
}

TEST_F(SnackBarTest, StaysForTheStandardTimeUnlessToldOtherwise)
{
    SnackBar* standard = SnackBar::showMessage(screen, QStringLiteral("Saved"));
    EXPECT_EQ(standard->findChild<QTimer*>(QStringLiteral("snackBarTimer"))->interval(), 4000);

    SnackBar::showMessage(screen, QStringLiteral("Kitchen tokens sent"), SnackBarKind::neutral, 30ms);
    ASSERT_EQ(shownBars().size(), 1);
    QCoro::waitFor(waitFor(80ms));

    EXPECT_TRUE(shownBars().isEmpty());
}

TEST_F(SnackBarTest, ANewNoticeTakesThePlaceOfTheCurrentOne)
{
    SnackBar::showMessage(screen, QStringLiteral("First"), SnackBarKind::success);
    SnackBar::showMessage(screen, QStringLiteral("Second"), SnackBarKind::danger);

    const auto shown = shownBars();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(text(shown.first()), QStringLiteral("Second"));
}

TEST_F(SnackBarTest, OutlivesItsScreenAndFloatsAboveLaterRoutes)
{
    // Shown by a screen that is then replaced, as after a shift handover.
    SnackBar* bar = SnackBar::showMessage(screen, QStringLiteral("Shift transferred"), SnackBarKind::success);
    navigator.pushAndRemoveAll(new PageRoute(new QLabel(QStringLiteral("pin pad"))));

    ASSERT_EQ(shownBars().size(), 1);
    EXPECT_EQ(navigator.childAt(bar->geometry().topLeft() + QPoint(4, 4)), bar);
}

TEST_F(SnackBarTest, WithoutANavigatorItFloatsOnTheWindow)
{
    QWidget window;
    window.resize(400, 300);
    auto* field = new QLabel(QStringLiteral("field"), &window);

    SnackBar* bar = SnackBar::showMessage(field, QStringLiteral("Copied"));

    EXPECT_EQ(bar->parentWidget(), &window);
    EXPECT_EQ(bar->width(), 400 - 2 * 16);
}
