/*
 * Checks the outbox sheet as it stands on screen: one sale waits in the outbox, and after a tap on
 * the sync button its badge reads "Synced" and the button is disabled. The fixture does all the
 * setting up in its constructor, and there the order matters: the sale is made offline, the
 * service's own first pass has to end, and then the sheet opens and loads its rows. Since the
 * sync, the reload and the widgets each finish in their own time, the test waits for the service,
 * then the controller, then the database and the event queue before it looks at a badge.
 */
#include "pos/presentation/screens/register/outbox_activity_sheet.h"

#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_badge.h"
#include "core/storage/local_database_service.h"
#include "core/theme/app_theme.h"
#include "pos/presentation/screens/register/offline_sale.h"
#include "pos/providers/outbox_sync_provider.h"
#include "pos/providers/repository_providers.h"
#include "pos/providers/session_fixture.h"
#include "pos/providers/storage_provider.h"
#include "pos/repositories/order_repository.h"
#include "pos/services/outbox_sync_service.h"
#include "support/await.h"
#include "support/database_drain.h"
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

// The sheet over the register on a window of 1024 × 768, after one sale made
// while the back end could not be reached.
class OutboxActivitySheetTest : public test::SessionFixture {
protected:
    // An ASSERT cannot be used in a constructor, as it returns a value from the function, so the
    // steps here are checked with EXPECT.
    OutboxActivitySheetTest()
    {
        goOffline();
        EXPECT_TRUE(test::sellOffline(read(orderRepositoryProvider), QStringLiteral("pos_1741500000000_1")));
        // The service's first pass, which finds the back end out of reach, is over.
        OutboxSyncService& sync = read(outboxSyncServiceProvider);
        // Not syncing is also true before the pass has begun, so the wait asks as well for a
        // result, either an error or a time.
        EXPECT_TRUE(test::waitUntil(&sync, &NotifierBase::changed, [&sync] {
            const OutboxSyncState& state = sync.state();
            return !state.isSyncing && (state.lastError.has_value() || state.lastSyncTime.has_value());
        }));
        // Brings the pending count up to date with the sale, which was queued without being
        // counted.
        test::await(sync.refreshCounts());
        AppTheme::light().apply(_navigator);
        _navigator.resize(1024, 768);
        _navigator.push(new PageRoute(_screen));
        _navigator.show();
        // The task is kept and not awaited, so the test carries on while the sheet is open.
        _closed.emplace(outboxActivitySheetEntryFor(_container).show(_screen));
        _sheet = _navigator.findChild<OutboxActivitySheet*>(QStringLiteral("outboxActivitySheet"));
        EXPECT_NE(_sheet, nullptr);
        OutboxActivityController& controller = _sheet->controller();
        EXPECT_TRUE(test::waitUntil(&controller, &NotifierBase::changed,
                                    [&controller] { return !controller.state().isLoading; }));
        test::runPostedEvents();
    }

    // The body runs before the members are destroyed, so posted events and a last empty database
    // job are done while the window and the sheet still exist.
    ~OutboxActivitySheetTest() override
    {
        test::runPostedEvents();
        test::await(
            read(localDatabaseServiceProvider).run(read(localDatabaseServiceProvider), [](Db&) { return true; }));
    }

    QStringList badges()
    {
        QStringList texts;
        for (KestroBadge* badge : _navigator.findChildren<KestroBadge*>(QStringLiteral("outboxStatus"))) {
            // A badge that was hidden but not yet deleted is still found as a child, so hidden
            // ones are left out.
            if (badge->isVisibleTo(&_navigator)) {
                texts.append(badge->text());
            }
        }
        return texts;
    }

    Navigator _navigator;
    QLabel* _screen = new QLabel(QStringLiteral("register"));
    OutboxActivitySheet* _sheet = nullptr;
    std::optional<QCoro::Task<>> _closed;
};

TEST_F(OutboxActivitySheetTest, SyncAllNowOnceTheBackEndReturnsShowsTheRowSynced)
{
    EXPECT_EQ(badges().size(), 1);
    // Whether the row reads as pending or as a retry is left open; what counts is that it has not
    // been sent.
    EXPECT_NE(badges().value(0), QStringLiteral("Synced"));
    EXPECT_EQ(_navigator.findChild<QLabel*>(QStringLiteral("outboxSubtitle"))->text(),
              QStringLiteral("1 pending • 0 dead-letter"));
    auto* syncNow = _navigator.findChild<KestroAsyncButton*>(QStringLiteral("outboxSyncNowButton"));
    ASSERT_TRUE(syncNow->isEnabled());

    // The back end returns before the clock moves, because the hour can itself wake a sync pass,
    // and that pass should find the back end there.
    goOnline();
    _clock.advance(std::chrono::hours(1)); // past the failed row's retry wait
    test::tap(syncNow);
    OutboxSyncService& sync = read(outboxSyncServiceProvider);
    ASSERT_TRUE(test::waitUntil(&sync, &NotifierBase::changed,
                                [&sync] { return !sync.state().isSyncing && sync.state().pendingCount == 0; }));
    OutboxActivityController& controller = _sheet->controller();
    ASSERT_TRUE(test::waitUntil(&controller, &NotifierBase::changed, [&controller] {
        // On an empty list value(0) gives a default item, so a list caught between loads simply
        // fails the condition and the wait goes on.
        return !controller.state().isLoading && controller.state().items.value(0).status == QStringLiteral("synced");
    }));
    // The tap's own reload of the rows may still be on its way: the sheet is
    // judged once it has landed.
    test::drainDatabaseJobs(read(localDatabaseServiceProvider));
    test::runPostedEvents();

    EXPECT_EQ(badges(), QStringList{QStringLiteral("Synced")});
    // With nothing left pending there is nothing to sync, so the button that was enabled at the
    // start is now disabled.
    EXPECT_FALSE(syncNow->isEnabled());
}

} // namespace
