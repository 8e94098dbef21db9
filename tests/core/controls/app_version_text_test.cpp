#include "core/controls/app_version_text.h"

#include "core/controls/controls_fixture.h"

#include "support/qstring_printer.h"

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <stdexcept>

namespace {

QCoro::Task<QString> versionAfter(int delayMs)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
    co_return QStringLiteral("2.4.0+57");
}

QCoro::Task<QString> unavailableVersion()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    throw std::runtime_error("no application information");
}

} // namespace

class AppVersionTextTest : public test::ControlsFixture { };

TEST_F(AppVersionTextTest, TakesNoSpaceUntilTheVersionIsKnown)
{
    auto* version = new AppVersionText(QStringLiteral("v"), versionAfter(40), &_window);
    EXPECT_FALSE(version->isVisible());
    EXPECT_EQ(version->sizeHint(), QSize(0, 0));

    pump(120);
    EXPECT_TRUE(version->isVisible());
    EXPECT_EQ(version->text(), QStringLiteral("v2.4.0+57"));
    EXPECT_EQ(version->alignment(), Qt::AlignCenter);
    EXPECT_GT(version->sizeHint().width(), 0);
    EXPECT_EQ(version->font().pixelSize(), 11);
}

TEST_F(AppVersionTextTest, ShowsNothingWhenTheVersionCannotBeHad)
{
    auto* version = new AppVersionText(QStringLiteral("v"), unavailableVersion(), &_window);
    pump(50);
    EXPECT_FALSE(version->isVisible());
    EXPECT_TRUE(version->text().isEmpty());
}
