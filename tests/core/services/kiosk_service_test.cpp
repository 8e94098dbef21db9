/*
 * Tests how the kiosk service turns shift changes into wake-lock calls. Most of them run through
 * the fixture's chain, from the service through the wake-lock client and messenger to a fake
 * channel that records the method names. The remaining cases leave out the channel or the client,
 * or let the channel fail. In those the service writes to the log and still completes.
 */
#include "core/services/kiosk_service.h"

#include "core/platform/wake_lock_client.h"

#include "core/services/fake_channel.h"
#include "core/services/log_capture.h"
#include "support/await.h"
#include "support/qstring_printer.h"

#include "engine/channel_error.h"
#include "engine/messenger.h"
#include "engine/platform_channels.h"

#include <gtest/gtest.h>

namespace {

// An empty JSON value is answer enough for a call that has nothing to return.
Json acknowledge(const QString&, const Json&)
{
    return Json();
}

} // namespace

class KioskServiceTest : public ::testing::Test {
protected:
    // The order matters: the client is built on the messenger and the service takes the client's
    // address, so each member must be declared after the one it uses.
    Messenger _messenger;
    WakeLockClient _wakeLock{_messenger};
    KioskService _kiosk{&_wakeLock};
};

TEST_F(KioskServiceTest, EveryShiftChangeIsPassedOnRepeatsIncluded)
{
    const test::FakeChannel platform(_messenger, PlatformChannels::wakeLock, &acknowledge);
    const test::LogCapture log;

    // At start-up with no shift open the lock is released although none was taken.
    test::await(_kiosk.syncShiftState(false));
    test::await(_kiosk.syncShiftState(true));
    test::await(_kiosk.syncShiftState(true));
    test::await(_kiosk.syncShiftState(false));

    // Four changes give four calls in the same order. The repeated `true` shows that the service
    // does not filter out an unchanged state.
    EXPECT_EQ(platform.calls(), QStringList({"disable", "enable", "enable", "disable"}));
    EXPECT_EQ(
        log.linesContaining(QStringLiteral("🔆 [KioskService]: Screen wake-lock enabled for active shift.")).size(), 2);
    EXPECT_EQ(log.linesContaining(
                     QStringLiteral("🌙 [KioskService]: Screen wake-lock released (terminal eligible for sleep)."))
                  .size(),
              2);
}

TEST_F(KioskServiceTest, AMissingWakeLockOnlyWritesTheInformationLine)
{
    const test::LogCapture log;
    // No channel is registered here, so the client has nobody to ask. The next line covers the
    // other case, a service built without a client.
    test::await(_kiosk.syncShiftState(true));
    test::await(KioskService().disable());
    // Checked first because the loop below would pass on an empty log.
    ASSERT_EQ(log.lines().size(), 2);
    for (const QString& line : log.lines()) {
        EXPECT_TRUE(line.startsWith(QStringLiteral("ℹ️ [KioskService]: "))) << line.toStdString();
    }
}

TEST_F(KioskServiceTest, APlatformErrorIsLoggedNeverThrown)
{
    // The return type is spelled out because the body only throws: it would be deduced as void,
    // which does not fit the Json-returning answer type.
    const test::FakeChannel platform(_messenger, PlatformChannels::wakeLock, [](const QString&, const Json&) -> Json {
        throw ChannelError(QStringLiteral("inhibit_failed"), QStringLiteral("bus refused"));
    });
    const test::LogCapture log;
    EXPECT_NO_THROW(test::await(_kiosk.syncShiftState(true)));
    EXPECT_NO_THROW(test::await(_kiosk.syncShiftState(false)));
    // The lines carry the error's message, "bus refused", and not its code. Comparing the whole
    // list also rules out a success line.
    EXPECT_EQ(log.lines(),
              QStringList({"⚠️ [KioskService]: Platform error enabling wake-lock: bus refused",
                           "⚠️ [KioskService]: Platform error disabling wake-lock: bus refused"}));
}
