/*
 * Checks that the settings model follows the bootstrap held by the sign-in state and hands its
 * currency symbol to the shared CurrencyFormatter. The fixture serves an altered copy of the back
 * end's bootstrap; each test waits until the sign-in state holds the live one before it acts. A
 * further bootstrap is brought in by loadStaff, after the scripted reply has been replaced where a
 * test needs other content. What the settings publish meanwhile is recorded as a list of currency
 * symbols, one per change signal.
 */
#include "pos/providers/pos_settings_notifier.h"

#include "core/utils/currency_formatter.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/repository_providers.h"
#include "pos/providers/session_fixture.h"
#include "pos/repositories/auth_repository.h"
#include "support/await.h"
#include "support/qstring_printer.h"
#include "support/wait_until.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The settings following the sign-in state of a branch that shows its money
// in rupees written "PKR".
class PosSettingsTest : public test::SessionFixture {
protected:
    PosSettingsTest()
    {
        _bootstrap = test::await(read(authRepositoryProvider).getBootstrap());
        _bootstrap["currency"]["symbol"] = "PKR";
        _bootstrap["settings"]["ui_scale"] = "compact";
        serveBootstrap(_bootstrap);
    }

    void serveBootstrap(const Json& bootstrap)
    {
        _backend.setReply("GET", "/bootstrap", test::ScriptedReply{.body = {{"data", bootstrap}}});
    }

    // The settings once they follow the live bootstrap.
    PosSettingsNotifier& loadedSettings()
    {
        // Reading the settings before the wait puts them in place while the live bootstrap is
        // still to be awaited, so they have to follow its arrival.
        PosSettingsNotifier& settings = read(posSettingsProvider);
        AuthNotifier& auth = read(authProvider);
        EXPECT_TRUE(test::waitUntil(&auth, &NotifierBase::changed, [&auth] { return auth.state().isLiveBootstrap; }));
        return settings;
    }

    // The currency symbol of each model published while `action` runs.
    static QStringList publishedDuring(PosSettingsNotifier& settings, const std::function<void()>& action)
    {
        QStringList symbols;
        // The recording lambda refers to the local list, while the settings outlive this call.
        // Without the disconnect below, a later change would append to a destroyed list.
        const QMetaObject::Connection recording =
            QObject::connect(&settings, &NotifierBase::changed, &settings,
                             [&symbols, &settings] { symbols.append(settings.state().currencySymbol); });
        action();
        QObject::disconnect(recording);
        return symbols;
    }

    Json _bootstrap;
};

TEST_F(PosSettingsTest, FollowsTheBootstrapOfTheSignInState)
{
    const PosSettingsNotifier& settings = loadedSettings();

    EXPECT_EQ(settings.state().uiScale, QStringLiteral("compact"));
    EXPECT_EQ(settings.state().currencySymbol, QStringLiteral("PKR"));
    EXPECT_EQ(CurrencyFormatter::format(1250), QStringLiteral("PKR 1,250.00"));
}

TEST_F(PosSettingsTest, ASignInChangeKeepingTheBootstrapPublishesNothing)
{
    PosSettingsNotifier& settings = loadedSettings();
    AuthNotifier& auth = read(authProvider);

    const QStringList published = publishedDuring(settings, [&auth] {
        auth.appendDigit(QStringLiteral("1"));
        auth.clearPin();
        auth.lockRegister();
    });

    EXPECT_EQ(published, QStringList());
}

TEST_F(PosSettingsTest, ANewBootstrapWithEqualContentIsAppliedAgain)
{
    PosSettingsNotifier& settings = loadedSettings();
    AuthNotifier& auth = read(authProvider);
    // The formatter is moved to another symbol first, so the closing "PKR 1,250.00" can only come
    // from a bootstrap applied again.
    CurrencyFormatter::configure(QStringLiteral("$"));

    const QStringList published = publishedDuring(settings, [&auth] { test::await(auth.loadStaff()); });

    EXPECT_FALSE(published.isEmpty());
    // The filter keeps the symbols containing "PKR"; equality with the whole list means no other
    // symbol was published. An empty list would pass too, hence the check above.
    EXPECT_EQ(published.filter(QStringLiteral("PKR")), published);
    EXPECT_EQ(CurrencyFormatter::format(1250), QStringLiteral("PKR 1,250.00"));
}

TEST_F(PosSettingsTest, ABootstrapWithAWronglyTypedSettingChangesNothing)
{
    PosSettingsNotifier& settings = loadedSettings();
    AuthNotifier& auth = read(authProvider);
    const PosSettingsModel before = settings.state();
    // The symbol is valid and new, while the scale is a number where text is expected. If fields
    // took effect one by one, "USD" could slip through before the type error.
    Json unreadable = _bootstrap;
    unreadable["currency"]["symbol"] = "USD";
    unreadable["settings"]["ui_scale"] = 3;
    serveBootstrap(unreadable);

    const QStringList published = publishedDuring(settings, [&auth] { test::await(auth.loadStaff()); });

    // The sign-in state took the new bootstrap; the settings did not (the
    // cached one, read first, is applied again).
    EXPECT_EQ(*auth.state().bootstrapData, unreadable);
    EXPECT_FALSE(published.contains(QStringLiteral("USD")));
    EXPECT_EQ(settings.state(), before);
    EXPECT_EQ(CurrencyFormatter::format(1250), QStringLiteral("PKR 1,250.00"));
    // Called directly, as the station switch does, the failure reaches the caller.
    EXPECT_THROW(settings.updateFromBootstrap(unreadable), Json::type_error);
    EXPECT_EQ(settings.state(), before);
}

} // namespace
