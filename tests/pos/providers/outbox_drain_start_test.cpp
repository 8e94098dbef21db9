#include "pos/providers/outbox_drain_start.h"

#include "pos/providers/orders_notifier.h"
#include "pos/providers/outbox_sync_provider.h"
#include "pos/providers/repository_providers.h"
#include "pos/providers/session_fixture.h"
#include "pos/services/outbox_sync_service.h"
#include "support/await.h"
#include "support/qstring_printer.h"
#include "support/wait_until.h"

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

} // namespace
