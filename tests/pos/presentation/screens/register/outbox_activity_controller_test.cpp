#include "pos/presentation/screens/register/outbox_activity_controller.h"

#include "pos/presentation/screens/register/offline_sale.h"
#include "pos/providers/outbox_sync_provider.h"
#include "pos/providers/repository_providers.h"
#include "pos/providers/session_fixture.h"
#include "pos/repositories/order_repository.h"
#include "pos/repositories/outbox_repository.h"
#include "pos/services/outbox_sync_service.h"
#include "support/await.h"
#include "support/qstring_printer.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class OutboxActivityControllerTest : public test::SessionFixture {
protected:
    std::unique_ptr<OutboxActivityController> loadedSheet()
    {
        auto sheet =
            std::make_unique<OutboxActivityController>(read(outboxRepositoryProvider), read(outboxSyncServiceProvider));
        EXPECT_TRUE(
            test::waitUntil(sheet.get(), &NotifierBase::changed, [&sheet] { return !sheet->state().isLoading; }));
        return sheet;
    }

    // A sale made while the back end cannot be reached waits in the outbox under `key`;
    // the back end stays unreachable until the test says otherwise.
    void sellOffline(const QString& key)
    {
        goOffline();
        ASSERT_TRUE(test::sellOffline(read(orderRepositoryProvider), key));
    }

    // The pass the sync service starts by itself fails while the back end is
    // away; it must have ended before the back end returns, however late it
    // started, or the rows it failed wait out their retry time.
    void waitForTheFirstPass()
    {
        OutboxSyncService& sync = read(outboxSyncServiceProvider);
        ASSERT_TRUE(test::waitUntil(&sync, &NotifierBase::changed, [&sync] {
            const OutboxSyncState& now = sync.state();
            return !now.isSyncing && (now.lastSyncTime || now.lastError);
        }));
    }

    static QStringList statusesOf(const OutboxActivityController& sheet)
    {
        QStringList statuses;
        for (const OutboxItem& item : sheet.state().items) {
            statuses.append(item.clientUuid + QLatin1Char(' ') + item.status);
        }
        return statuses;
    }
};

TEST_F(OutboxActivityControllerTest, AnEmptyOutboxLoadsAnEmptyListAndNothingToSync)
{
    const auto sheet = loadedSheet();
    EXPECT_TRUE(sheet->state().items.isEmpty());
    EXPECT_FALSE(sheet->canSyncNow());
    EXPECT_EQ(sheet->subtitle(), QStringLiteral("0 pending • 0 dead-letter"));
}

TEST_F(OutboxActivityControllerTest, OpeningTheSheetCountsWorkQueuedSinceTheLastPass)
{
    OutboxSyncService& sync = read(outboxSyncServiceProvider);
    // The pass the service starts by itself has counted an empty queue.
    ASSERT_TRUE(test::waitUntil(&sync, &NotifierBase::changed, [&sync] {
        const OutboxSyncState& now = sync.state();
        return !now.isSyncing && (now.lastSyncTime || now.lastError);
    }));
    sellOffline(QStringLiteral("pos_1741500000000_1"));
    ASSERT_EQ(sync.state().pendingCount, 0) << "nothing has counted the sale yet";

    const auto sheet = loadedSheet();

    EXPECT_EQ(sheet->state().items.size(), 1);
    EXPECT_EQ(sheet->subtitle(), QStringLiteral("1 pending • 0 dead-letter"));
    EXPECT_TRUE(sheet->canSyncNow());
    EXPECT_EQ(sync.state().pendingCount, 1) << "the top bar's badge counts it too";
}

TEST_F(OutboxActivityControllerTest, SyncAllNowSendsTheQueueAndShowsItSynced)
{
    sellOffline(QStringLiteral("pos_1741500000000_1"));
    sellOffline(QStringLiteral("pos_1741500000000_2"));
    waitForTheFirstPass();
    test::await(read(outboxSyncServiceProvider).refreshCounts());
    const auto sheet = loadedSheet();
    EXPECT_EQ(sheet->state().items.size(), 2);
    EXPECT_FALSE(statusesOf(*sheet).join(QLatin1Char(' ')).contains(QStringLiteral("synced")));
    EXPECT_EQ(sheet->subtitle(), QStringLiteral("2 pending • 0 dead-letter"));
    EXPECT_TRUE(sheet->canSyncNow());

    goOnline();
    _clock.advance(std::chrono::hours(1)); // past the failed rows' retry wait
    test::await(sheet->syncAllNow());

    // The hour also wakes the service's heartbeat, whose pass may be the one
    // that sends the rows: the list then follows when that pass ends.
    const QStringList synced{QStringLiteral("pos_1741500000000_2 synced"),
                             QStringLiteral("pos_1741500000000_1 synced")};
    EXPECT_TRUE(test::waitUntil(sheet.get(), &NotifierBase::changed, [&sheet, &synced] {
        return statusesOf(*sheet) == synced && !sheet->state().isLoading && !sheet->canSyncNow();
    })) << statusesOf(*sheet).join(u',').toStdString();
}

TEST_F(OutboxActivityControllerTest, APassEndedElsewhereReloadsTheList)
{
    waitForTheFirstPass();
    const auto sheet = loadedSheet();
    sellOffline(QStringLiteral("pos_1741500000000_1"));

    goOnline();
    test::await(read(outboxSyncServiceProvider).syncPendingOutbox());

    EXPECT_TRUE(test::waitUntil(sheet.get(), &NotifierBase::changed, [&sheet] {
        return statusesOf(*sheet) == QStringList{QStringLiteral("pos_1741500000000_1 synced")}
        && !sheet->state().isLoading;
    }));
}

TEST_F(OutboxActivityControllerTest, AFailedLoadKeepsTheRowsShown)
{
    sellOffline(QStringLiteral("pos_1741500000000_1"));
    waitForTheFirstPass();
    const auto sheet = loadedSheet();
    const QStringList shown = statusesOf(*sheet);
    ASSERT_EQ(shown.size(), 1);
    rows(QStringLiteral("UPDATE pos_outbox SET payload_json = 'not json'"));

    test::await(sheet->loadItems());

    EXPECT_EQ(statusesOf(*sheet), shown);
    EXPECT_FALSE(sheet->state().isLoading);
}

} // namespace
