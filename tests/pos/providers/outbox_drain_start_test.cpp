#include "pos/providers/outbox_drain_start.h"

#include "pos/providers/auth_notifier.h"
#include "pos/providers/orders_notifier.h"
#include "pos/providers/outbox_sync_provider.h"
#include "pos/providers/repository_providers.h"
#include "pos/providers/session_fixture.h"
#include "pos/repositories/outbox_repository.h"
#include "pos/services/outbox_sync_service.h"
#include "support/await.h"
#include "support/qstring_printer.h"
#include "support/wait_until.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

class OutboxDrainStartTest : public test::SessionFixture {
protected:
    // Waits until the service's passes so far are over.
    static void settle(OutboxSyncService& service)
    {
        ASSERT_TRUE(test::waitUntil(&service, &NotifierBase::changed, [&service] {
            return !service.state().isSyncing && service.state().lastSyncTime.has_value();
        }));
    }

    static OrdersNotifier& loaded(OrdersNotifier& hub)
    {
        EXPECT_TRUE(test::waitUntil(&hub, &NotifierBase::changed, [&hub] { return !hub.state().isLoading; }));
        return hub;
    }

    void signIn(AuthNotifier& auth)
    {
        for (const QChar digit : bilalPin) {
            auth.appendDigit(QString(digit));
        }
        ASSERT_TRUE(
            test::waitUntil(&auth, &NotifierBase::changed, [&auth] { return auth.state().session.has_value(); }));
    }

    void queueShiftOpening()
    {
        test::await(read(outboxRepositoryProvider)
                        .enqueue(QStringLiteral("shift_open"), QStringLiteral("shift_uuid_1741500000000"),
                                 Json{{"user_id", 7},
                                      {"user_name", "Bilal Ahmed"},
                                      {"opening_float", 5000.0},
                                      {"notes", nullptr},
                                      {"opened_at", "2025-03-09T09:00:00.000"}}));
    }
};

// The service asks for a reload after every pass; it reaches whichever hub is
// live then. A rebuilt hub replaces a destroyed one, never touched again.
TEST_F(OutboxDrainStartTest, EachPassReloadsTheLiveHubOncePerDebounceWindow)
{
    OutboxSyncService& service = read(outboxSyncServiceProvider);
    settle(service);
    loaded(read(ordersProvider));
    _container.invalidate(orderRepositoryProvider);
    OrdersNotifier& hub = loaded(read(ordersProvider));
    int reloads = 0;
    bool wasRefreshing = false;
    QObject::connect(&hub, &NotifierBase::changed, &hub, [&reloads, &wasRefreshing, &hub] {
        reloads += hub.state().isRefreshing && !wasRefreshing ? 1 : 0;
        wasRefreshing = hub.state().isRefreshing;
    });

    test::await(service.syncPendingOutbox());
    _clock.advance(1s);
    test::await(service.syncPendingOutbox());
    EXPECT_EQ(reloads, 1);

    _clock.advance(600ms);
    test::await(service.syncPendingOutbox());
    EXPECT_EQ(reloads, 2);
}

TEST_F(OutboxDrainStartTest, RowsQueuedBeforeASignInReachTheBackEndAfterIt)
{
    queueShiftOpening();
    const OutboxDrainStarter starter(_container);
    AuthNotifier& auth = read(authProvider);
    test::await(auth.loadStaff());
    EXPECT_TRUE(_backend.requestsTo("POST", "/shifts").isEmpty());
    EXPECT_TRUE(_backend.requestsTo("GET", "/orders").isEmpty());

    signIn(auth);

    ASSERT_TRUE(_backend.waitForRequests("POST", "/shifts"));
    EXPECT_EQ(_backend.requestsTo("POST", "/shifts").first().headers.value("x-idempotency-key"),
              QStringLiteral("shift_uuid_1741500000000"));
}

TEST_F(OutboxDrainStartTest, ASecondSignInStartsNoSecondDrain)
{
    const OutboxDrainStarter starter(_container);
    AuthNotifier& auth = read(authProvider);
    test::await(auth.loadStaff());
    signIn(auth);
    const QPointer<OutboxSyncService> first = &read(outboxSyncServiceProvider);
    settle(*first);
    auth.lockRegister();

    signIn(auth);

    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(&read(outboxSyncServiceProvider), first.data());
    EXPECT_FALSE(first->state().isSyncing);
}

} // namespace
