/*
 * Taps through the station selector as it appears over the PIN pad and checks that the widgets,
 * the navigator and the stored terminal agree. The fixture's constructor opens the sheet and waits
 * for its list, so a test starts with tappable terminals. A successful switch closes the sheet,
 * which shows as a navigator stack of depth 1; a refused one keeps it open with a message and a
 * retry button. Widgets are looked up by object name, with the position in the list as the suffix.
 */
#include "pos/presentation/screens/auth/station_selector_sheet.h"

#include "core/config/terminal_config_service.h"
#include "core/storage/local_database_service.h"
#include "core/theme/app_theme.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/customer_notifier.h"
#include "pos/providers/register_fixture.h"
#include "pos/providers/storage_provider.h"
#include "support/await.h"
#include "support/next_turn.h"
#include "support/qstring_printer.h"
#include "support/tap.h"
#include "support/wait_until.h"
#include "ui/navigator.h"
#include "ui/page_route.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <optional>

namespace {

// The sheet over the PIN pad's place on a window of 1024 × 768, the seed's
// Gulberg Branch offered with its two registers.
class StationSelectorSheetTest : public test::RegisterFixture {
protected:
    // The order matters: the live bootstrap supplies the stations, the PIN pad's route must be on
    // the stack before the sheet goes over it, and the sheet has to exist before its controller
    // can be waited for.
    StationSelectorSheetTest()
    {
        AuthNotifier& auth = read(authProvider);
        EXPECT_TRUE(test::waitUntil(&auth, &NotifierBase::changed, [&auth] { return auth.state().isLiveBootstrap; }));
        AppTheme::light().apply(_navigator);
        _navigator.resize(1024, 768);
        _navigator.push(new PageRoute(_screen));
        _navigator.show();
        // Showing the sheet yields a task, kept in a member so that it lives as long as the test
        // does.
        _closed.emplace(stationSelectorSheetEntryFor(container()).show(_screen));
        _sheet = _navigator.findChild<StationSelectorSheet*>(QStringLiteral("stationSelectorSheet"));
        EXPECT_NE(_sheet, nullptr);
        StationSelectorController& controller = _sheet->controller();
        EXPECT_TRUE(test::waitUntil(&controller, &NotifierBase::changed,
                                    [&controller] { return !controller.state().isLoading; }));
        // Lets events that the finished load has posted run, so that the widgets are up to date
        // before a test looks for them.
        test::runPostedEvents();
    }

    QWidget* find(const char* name) { return _navigator.findChild<QWidget*>(QString::fromLatin1(name)); }

    // The PIN pad's route is the one entry left once the sheet is gone.
    bool isClosed() const { return _navigator.depth() == 1; }

    // Members are destroyed in reverse order and before the base fixture, so the task goes first,
    // then the window, and the providers they use go last.
    Navigator _navigator;
    QLabel* _screen = new QLabel(QStringLiteral("PIN pad"));
    StationSelectorSheet* _sheet = nullptr;
    std::optional<QCoro::Task<>> _closed;
};

TEST_F(StationSelectorSheetTest, ATapOnATerminalSwitchesAndCloses)
{
    ASSERT_NE(find("stationTerminal_1"), nullptr);

    // Position 1 is the second register, whose id "2" is what must be stored.
    test::tap(find("stationTerminal_1"));

    ASSERT_TRUE(test::waitUntil(&_navigator, &Navigator::stackChanged, [this] { return isClosed(); }));
    EXPECT_EQ(read(terminalConfigServiceProvider).terminalId(), QStringLiteral("2"));
    // The customers' reload, which the switch starts and does not await, ends within the test.
    CustomerNotifier& customers = read(customerProvider);
    ASSERT_TRUE(test::waitUntil(&customers, &NotifierBase::changed, [&customers] {
        return !customers.state().searchResults.isEmpty() && !customers.state().isSearching;
    }));
}

TEST_F(StationSelectorSheetTest, ARefusedSwitchShowsItsMessageAndRetryReloadsTheList)
{
    _backend.setReply(
        QStringLiteral("POST"), QStringLiteral("/system/switch-location"),
        {403, Json{{"success", false}, {"code", "FORBIDDEN"}, {"message", "This register belongs elsewhere."}}});
    StationSelectorController& controller = _sheet->controller();

    test::tap(find("stationSwitchHere_1"));
    // Not loading is also true before the tap has had its effect, so the wait asks for the error
    // text as well.
    ASSERT_TRUE(test::waitUntil(&controller, &NotifierBase::changed, [&controller] {
        return !controller.state().isLoading && controller.state().errorText.has_value();
    }));

    EXPECT_FALSE(isClosed());
    EXPECT_EQ(static_cast<QLabel*>(find("stationErrorText"))->text(),
              QStringLiteral("This register belongs elsewhere."));
    EXPECT_EQ(read(terminalConfigServiceProvider).terminalId(), QStringLiteral("1"));
    // Counted before the retry, so the comparison below proves that the button reloads the list
    // and does not send the refused switch again.
    const qsizetype switches =
        _backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/system/switch-location")).size();

    test::tap(find("stationRetryButton"));
    ASSERT_TRUE(
        test::waitUntil(&controller, &NotifierBase::changed, [&controller] { return !controller.state().isLoading; }));
    EXPECT_EQ(controller.state().errorText, std::nullopt);
    EXPECT_EQ(_backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/system/switch-location")).size(), switches);
    test::await(read(localDatabaseServiceProvider).run(read(localDatabaseServiceProvider), [](Db&) { return true; }));
}

} // namespace
