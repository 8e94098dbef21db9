/*
 * Runs a label that fetches its version text from a coroutine, once with a version that arrives
 * and once with a lookup that throws. Both coroutines wait on the fixture's manual clock, so the
 * tests decide when each lookup ends.
 */
#include "core/controls/app_version_text.h"

#include "core/controls/controls_fixture.h"

#include "support/qstring_printer.h"

#include <chrono>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

QCoro::Task<QString> versionAfter(const Clock& clock, std::chrono::milliseconds delay)
{
    co_await clock.sleep(delay);
    co_return QStringLiteral("2.4.0+57");
}

QCoro::Task<QString> unavailableVersionAfter(const Clock& clock, std::chrono::milliseconds delay)
{
    // The wait comes before the throw, so the exception reaches whoever awaits the task after the
    // delay, not the caller that starts it.
    co_await clock.sleep(delay);
    throw std::runtime_error("no application information");
}

} // namespace

class AppVersionTextTest : public test::ControlsFixture { };

TEST_F(AppVersionTextTest, TakesNoSpaceUntilTheVersionIsKnown)
{
    auto* version = new AppVersionText(QStringLiteral("v"), versionAfter(_clock, 400ms), &_window);
    EXPECT_FALSE(version->isVisible());
    EXPECT_EQ(version->sizeHint(), QSize(0, 0));

    // The checks follow directly, so the label has to update within advance().
    _clock.advance(400ms);
    EXPECT_TRUE(version->isVisible());
    EXPECT_EQ(version->text(), QStringLiteral("v2.4.0+57"));
    EXPECT_EQ(version->alignment(), Qt::AlignCenter);
    EXPECT_GT(version->sizeHint().width(), 0);
    EXPECT_EQ(version->font().pixelSize(), 11);
}

TEST_F(AppVersionTextTest, ShowsNothingWhenTheVersionCannotBeHad)
{
    auto* version = new AppVersionText(QStringLiteral("v"), unavailableVersionAfter(_clock, 400ms), &_window);
    _clock.advance(400ms);
    EXPECT_FALSE(version->isVisible());
    EXPECT_TRUE(version->text().isEmpty());
}
