/*
 * Exercises the update gate: comparing versions with a policy, reading the running version from
 * the platform, postponing an update and holding a mandatory one. The service takes an optional
 * application-info client, optional preferences and a clock, and the tests leave out whatever a
 * case does not need. Postponements travel through a preferences store into an in-memory backend,
 * which lets the tests inspect the stored values, reopen them or refuse the write. Time is a plain
 * number in the fixture, so the expiry can be tested to the millisecond.
 */
#include "core/services/app_version_service.h"

#include "core/platform/application_info_client.h"
#include "core/storage/in_memory_preferences_backend.h"
#include "core/storage/preferences_store.h"

#include "core/services/fake_channel.h"
#include "core/services/log_capture.h"
#include "support/await.h"
#include "support/qstring_printer.h"

#include "engine/messenger.h"
#include "engine/platform_channels.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Builds a policy from the two versions that matter to `evaluate`. The minimum comes first here,
// although the manifest itself lists the latest version first. An empty text stands for a version
// the policy does not give.
AppVersionManifest manifest(const char* minimum, const char* latest, bool force = false)
{
    AppVersionManifest policy;
    policy.latestVersion = QString::fromLatin1(latest);
    policy.minSupportedVersion = QString::fromLatin1(minimum);
    policy.forceUpdate = force;
    return policy;
}

// A preferences backend whose writes are refused.
class RefusingBackend : public InMemoryPreferencesBackend {
public:
    // Reads stay inherited, so a store can still be opened on this backend and only the later
    // write fails.
    QCoro::Task<> set(QString key, Json value) override
    {
        Q_UNUSED(key);
        Q_UNUSED(value);
        throw std::runtime_error("disk full");
        // Never reached, but it makes the function a coroutine. The exception is then stored in
        // the returned task and surfaces when that is awaited; without this line it would escape
        // from the call itself.
        co_return;
    }
};

} // namespace

TEST(AppVersionService, EvaluateComparesTheCurrentVersionWithThePolicy)
{
    // A version below the minimum is mandatory, one below the latest is optional. Build numbers
    // count only when both sides have one: 1.4.0+12 against 1.4.0 is level, while 1.4.0+11 against
    // 1.4.0+12 is behind. A current version that cannot be read, such as "dev", demands nothing
    // even with the force flag set.
    const struct {
        const char* current;
        AppVersionManifest policy;
        UpdateRequirement expected;
    } cases[] = {
        {"1.4.0+12", manifest("1.2.0", "1.5.0"), UpdateRequirement::optional},
        {"1.4.0+12", manifest("1.5.0", "1.5.0"), UpdateRequirement::mandatory},
        {"1.4.0+12", manifest("1.2.0", "1.4.0+12"), UpdateRequirement::none},
        {"1.4.0+12", manifest("1.2.0", "1.4.0"), UpdateRequirement::none},
        {"1.4.0+12", manifest("", ""), UpdateRequirement::none},
        {"dev", manifest("9.0.0", "9.0.0", true), UpdateRequirement::none},
        {"1.4.0+11", manifest("", "1.4.0+12"), UpdateRequirement::optional},
        // The force flag compels only a register below the latest version, or any
        // register when the latest cannot be read.
        {"1.4.0+12", manifest("1.2.0", "1.4.0", true), UpdateRequirement::none},
        {"1.4.0+12", manifest("", "1.5.0", true), UpdateRequirement::mandatory},
        {"1.4.0+12", manifest("", "", true), UpdateRequirement::mandatory},
        {"1.4.0+12", manifest("", "latest", true), UpdateRequirement::mandatory},
        {"1.6.0", manifest("", "1.5.0", true), UpdateRequirement::none},
    };
    // Evaluation needs neither the platform nor preferences, so a service without any dependencies
    // will do.
    const AppVersionService service;
    for (const auto& testCase : cases) {
        EXPECT_EQ(service.evaluate(QString::fromLatin1(testCase.current), testCase.policy), testCase.expected)
            << testCase.current << " min " << testCase.policy.minSupportedVersion.toStdString() << " latest "
            << testCase.policy.latestVersion.toStdString() << " force " << testCase.policy.forceUpdate;
    }
    EXPECT_EQ(toString(UpdateRequirement::optional), QStringLiteral("UpdateRequirement.optional"));
}

TEST(AppVersionService, CurrentVersionJoinsVersionAndBuildNumber)
{
    const struct {
        const char* version;
        const char* build;
        const char* expected;
    } cases[] = {
        {"2.4.0", "57", "2.4.0+57"},
        {"2.4.0", "", "2.4.0"},
    };
    // The messenger, channel and service are rebuilt for each case, so the single recorded call
    // belongs to that case alone.
    for (const auto& testCase : cases) {
        Messenger messenger;
        test::FakeChannel platform(messenger, PlatformChannels::applicationInfo,
                                   [&testCase](const QString&, const Json&) {
                                       // An empty build number must also drop the plus sign,
                                       // giving "2.4.0" and not "2.4.0+".
                                       Json info = Json::object();
                                       info["version"] = testCase.version;
                                       info["build_number"] = testCase.build;
                                       return info;
                                   });
        ApplicationInfoClient client(messenger);
        AppVersionService service(&client);
        EXPECT_EQ(test::await(service.getCurrentVersionString()), QString::fromLatin1(testCase.expected));
        EXPECT_EQ(platform.calls().size(), 1);
    }
}

TEST(AppVersionService, CurrentVersionFallsBackWhenThePlatformCannotTell)
{
    Messenger messenger; // no plug-in answers
    ApplicationInfoClient client(messenger);
    AppVersionService service(&client);
    const test::LogCapture log;
    EXPECT_EQ(test::await(service.getCurrentVersionString()), QStringLiteral("1.0.0+1"));
    // The fallback is logged once, and the text of that line names the version used. The count is
    // taken before the next check, whose service has no client and falls back as well.
    EXPECT_EQ(log.linesContaining(QStringLiteral("1.0.0+1")).size(), 1);
    EXPECT_EQ(test::await(AppVersionService().getCurrentVersionString()), QStringLiteral("1.0.0+1"));
}

class AppVersionSnooze : public ::testing::Test {
protected:
    // The store is opened here and not in an initializer because each test gets a fresh fixture,
    // and `_backend` must exist before the store is opened on it.
    void SetUp() override { _preferences = test::await(PreferencesStore::open(_backend)); }

    // Passes no application-info client, as postponing does not need one. The clock lambda reads
    // `_nowMs` on each call, so a test can move time for a service it has already built. The
    // service must not outlive the fixture or the store passed in.
    AppVersionService service(PreferencesStore& preferences)
    {
        return AppVersionService(nullptr, &preferences, [this] { return _nowMs; });
    }

    // Declared before `_preferences`, so it is destroyed after the store that was opened on it.
    InMemoryPreferencesBackend _backend;
    std::unique_ptr<PreferencesStore> _preferences;
    qint64 _nowMs = 1'700'000'000'000;
};

TEST_F(AppVersionSnooze, PostponesExactlyThatVersionForOneDay)
{
    AppVersionService gate = service(*_preferences);
    EXPECT_FALSE(test::await(gate.isSnoozed(QStringLiteral("1.5.0"))));

    test::await(gate.snoozeUpdate(QStringLiteral("1.5.0")));
    // Two entries hold the postponement: the version as text and the moment it ends in
    // milliseconds. Here the end is 1'700'000'000'000 + 86'400'000 = 1'700'086'400'000.
    EXPECT_EQ(_backend.values()["snoozed_update_version"], "1.5.0");
    EXPECT_EQ(_backend.values()["snoozed_update_until"], _nowMs + 86'400'000);

    EXPECT_TRUE(test::await(gate.isSnoozed(QStringLiteral("1.5.0"))));
    // The match is on the exact text. "v1.5.0" names the same release as "1.5.0", yet it is not
    // treated as postponed.
    EXPECT_FALSE(test::await(gate.isSnoozed(QStringLiteral("v1.5.0"))));
    EXPECT_FALSE(test::await(gate.isSnoozed(QStringLiteral("1.5.1"))));

    // Moves to the last millisecond of the day, which is still postponed. One more millisecond
    // makes the time equal to the stored end, and the postponement is over.
    _nowMs += 86'400'000 - 1;
    EXPECT_TRUE(test::await(gate.isSnoozed(QStringLiteral("1.5.0"))));
    _nowMs += 1;
    EXPECT_FALSE(test::await(gate.isSnoozed(QStringLiteral("1.5.0"))));
}

// There is room for one postponed version, so saving 1.6.0 forgets 1.5.0. The second store opened
// on the same backend plays the part of a restart and sees what was written there.
TEST_F(AppVersionSnooze, ANewPostponementReplacesTheOldOneAndSurvivesARestart)
{
    test::await(service(*_preferences).snoozeUpdate(QStringLiteral("1.5.0")));
    test::await(service(*_preferences).snoozeUpdate(QStringLiteral("1.6.0")));

    const auto reopened = test::await(PreferencesStore::open(_backend));
    AppVersionService gate = service(*reopened);
    EXPECT_TRUE(test::await(gate.isSnoozed(QStringLiteral("1.6.0"))));
    EXPECT_FALSE(test::await(gate.isSnoozed(QStringLiteral("1.5.0"))));
}

TEST_F(AppVersionSnooze, ARefusedWriteCompletesNormallyAndPostponesNothing)
{
    // Used in place of the fixture's own backend, while the fixture still supplies the clock.
    RefusingBackend refusing;
    const auto preferences = test::await(PreferencesStore::open(refusing));
    AppVersionService gate = service(*preferences);
    const test::LogCapture log;
    // Awaiting would rethrow an exception left in the task, so getting past this line shows that
    // the failed write was caught inside the service.
    test::await(gate.snoozeUpdate(QStringLiteral("1.5.0")));
    EXPECT_EQ(log.linesContaining(QStringLiteral("⚠️ [AppVersionService]: Failed to save snooze state: disk full"))
                  .size(),
              1);
    // The refused value must not linger in memory either, or the update would look postponed until
    // the next start.
    EXPECT_FALSE(test::await(gate.isSnoozed(QStringLiteral("1.5.0"))));
    // Without preferences at all nothing is postponed either.
    EXPECT_FALSE(test::await(AppVersionService().isSnoozed(QStringLiteral("1.5.0"))));
}

// The pending update starts empty, holds the manifest once set and is empty again after clearing.
// It is an optional, so it must be checked before it is dereferenced.
TEST(AppVersionService, PendingMandatoryUpdateIsHeldUntilCleared)
{
    AppVersionService service;
    EXPECT_FALSE(service.pendingMandatoryUpdate().has_value());
    service.setPendingMandatoryUpdate(manifest("1.5.0", "1.5.0"));
    EXPECT_EQ(service.pendingMandatoryUpdate()->latestVersion, QStringLiteral("1.5.0"));
    service.clearPendingMandatoryUpdate();
    EXPECT_FALSE(service.pendingMandatoryUpdate().has_value());
    // Repeated calls must give the same object, otherwise a pending update set in one place would
    // not be seen in another.
    EXPECT_EQ(&AppVersionService::instance(), &AppVersionService::instance());
}
