// The outbox drain over the real database, HTTP client and fake back end, with
// a scripted network monitor and a clock the tests move: when passes run, in
// which order rows go, how failures are retried, and what the screens see.
#include "pos/services/outbox_sync_service.h"

#include "core/state/provider_container.h"
#include "dev_backend/backend_server.h"
#include "dev_backend/replies.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/outbox_sync_provider.h"
#include "pos/providers/storage_provider.h"
#include "pos/services/outbox_fixture.h"
#include "support/await.h"
#include "support/qstring_printer.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace std::chrono_literals;
using test::await;
using test::ScriptedReply;

// With the link type set to none no pass starts by itself, yet a direct call of syncPendingOutbox
// still runs one. The tests that count passes or attempts rely on this; the tests of the automatic
// triggers leave the monitor online or switch it back on.
class OutboxSyncServiceTest : public test::OutboxFixture {
protected:
    // The shift id is the back end's own, since it ends up in the request path. The amount is
    // fixed at 100, so a shift's paid_in total shows how many drops the back end counted. The key
    // must differ for each row, as the tests look rows up by it.
    void queueCashDrop(const QString& clientUuid, qint64 shiftId)
    {
        queue(QStringLiteral("cash_drop"), clientUuid,
              Json{{"shift_id", shiftId},
                   {"type", "paid_in"},
                   {"amount", 100.0},
                   {"reason_code", "other_in"},
                   {"reason_notes", "Float top-up"}});
    }

    // How often `signal` of `sender` fires from now on.
    template <typename Sender, typename Signal> std::shared_ptr<int> countEmissions(Sender* sender, Signal signal)
    {
        // The counter is shared between the caller and the slot, because the connection lasts as
        // long as the sender and can outlive the caller's copy. Emissions before the connection
        // are not counted, so where a test connects matters.
        auto count = std::make_shared<int>(0);
        QObject::connect(sender, signal, sender, [count] { ++*count; });
        return count;
    }

    // A pass that gets as far as its pulls makes two of these requests, one for recent orders and
    // one for unpaid ones, so 2 stands for one pass and 4 for two.
    qsizetype pulls() const { return _backend.requestsTo(QStringLiteral("GET"), QStringLiteral("/orders")).size(); }
};

// The order is created directly at the back end and nothing is queued here, so the pull is the
// only way it can reach the local database. Finding it there by its server id shows that the
// pulled orders were stored, not just requested.
TEST_F(OutboxSyncServiceTest, ComingOnlineWithAnEmptyQueueStillPullsTheBackEndsOrders)
{
    const Json created =
        await(_api->post(QStringLiteral("/orders"), orderPayload(QStringLiteral("ord_elsewhere"), cart(101, 100, 1))));
    const qint64 orderId = created.at("data").at("order_id").get<qint64>();
    _backend.clearRequests();

    const auto service = makeService();
    // Connected before the wait below, so that the reload asked for by the automatic pass is
    // counted.
    const auto reloads = countEmissions(service.get(), &OutboxSyncService::ordersRefreshRequested);
    ASSERT_TRUE(settlesWithPending(*service, 0));

    const auto pulled = _backend.requestsTo(QStringLiteral("GET"), QStringLiteral("/orders"));
    ASSERT_EQ(pulled.size(), 2);
    EXPECT_EQ(pulled[0].query, QStringLiteral("limit=50&include_items=1"));
    EXPECT_EQ(pulled[1].query, QStringLiteral("status=unpaid&limit=100&include_items=1"));
    EXPECT_EQ(pulled[0].headers.value(QStringLiteral("x-location-id")), QStringLiteral("1"));
    EXPECT_EQ(*reloads, 1);
    // The clock moves only when a test moves it, so the time can be compared exactly.
    EXPECT_EQ(service->state().lastSyncTime, _clock.now());
    EXPECT_FALSE(service->state().lastError.has_value());
    const std::optional<LocalOrderModel> merged = await(_localOrders->getOrderByServerId(orderId));
    ASSERT_TRUE(merged.has_value());
}

// The test never calls for a pass: being online when the service starts is the trigger.
TEST_F(OutboxSyncServiceTest, StartingOnlineWithWorkWaitingRunsOnePass)
{
    const qint64 shiftId = openServerShift();
    queueCashDrop(QStringLiteral("cash_drop_1"), shiftId);
    queueCashDrop(QStringLiteral("cash_drop_2"), shiftId);
    // Drops what the setup sent, so that the checks below see the pass's requests alone.
    _backend.clearRequests();

    const auto service = makeService();
    ASSERT_TRUE(settlesWithPending(*service, 0));

    EXPECT_EQ(actionRequests(),
              (QStringList{QStringLiteral("POST /shifts/%1/cash-drops").arg(shiftId),
                           QStringLiteral("POST /shifts/%1/cash-drops").arg(shiftId)}));
    // Two pulls for two rows mean one pass drained both; a pass for each row would have made four.
    EXPECT_EQ(pulls(), 2);
}

TEST_F(OutboxSyncServiceTest, OfflineNothingRunsUntilTheNetworkReturns)
{
    const qint64 shiftId = openServerShift();
    queueCashDrop(QStringLiteral("cash_drop_1"), shiftId);
    _backend.clearRequests();
    // Set before the service is made, or it would start online and drain the row at once.
    _monitor.setLinkTypes({QStringLiteral("none")});

    const auto service = makeService();
    // Waiting for the count of 1 shows that the service has read the queue, so the silence checked
    // below is a decision not to send and not a queue it has yet to see.
    ASSERT_TRUE(test::waitUntil(service.get(), &NotifierBase::changed,
                                [&service] { return service->state().pendingCount == 1; }));
    // Several heartbeats pass while offline; each reads the counts first.
    _clock.advance(3 * OutboxSyncService::heartbeatInterval);
    await(service->refreshCounts());
    EXPECT_FALSE(service->state().isSyncing);
    EXPECT_TRUE(_backend.requests().isEmpty());
    EXPECT_EQ(service->state().pendingCount, 1);

    // The change of link type is the only trigger here; the test does not call for the pass.
    _monitor.setLinkTypes({QStringLiteral("ethernet")});
    ASSERT_TRUE(settlesWithPending(*service, 0));

    EXPECT_EQ(actionRequests(), QStringList{QStringLiteral("POST /shifts/%1/cash-drops").arg(shiftId)});
}

// The heartbeat reads the counts before it decides, so work queued after a
// pass is drained without waiting for another trigger.
TEST_F(OutboxSyncServiceTest, TheHeartbeatDrainsWorkQueuedSinceTheLastPass)
{
    const qint64 shiftId = openServerShift();
    const auto service = makeService();
    ASSERT_TRUE(settlesWithPending(*service, 0));
    _backend.clearRequests();

    // Written to the queue behind the service's back: its published state still says that nothing
    // is pending, so a heartbeat that trusted this state would send nothing.
    queueCashDrop(QStringLiteral("cash_drop_late"), shiftId);
    _clock.advance(OutboxSyncService::heartbeatInterval);

    // Waits on the row itself, because the pending count is already 0 before the heartbeat and
    // would say nothing about whether the row had gone.
    ASSERT_TRUE(test::waitUntil(service.get(), &NotifierBase::changed, [this] {
        return item(QStringLiteral("cash_drop_late")).status == QLatin1String("synced");
    }));
    EXPECT_EQ(actionRequests(), QStringList{QStringLiteral("POST /shifts/%1/cash-drops").arg(shiftId)});
}

// Both ways of asking for a second pass are tried while the first is held open: a manual call and
// the network coming back.
TEST_F(OutboxSyncServiceTest, ATriggerDuringAPassDoesNothingAndAManualCallReturnsAtOnce)
{
    _monitor.setLinkTypes({QStringLiteral("none")});
    const auto service = makeService();
    ASSERT_TRUE(test::waitUntil(service.get(), &NotifierBase::changed,
                                [&service] { return service->state().pendingCount == 0; }));
    // The slow answer to the first pull keeps the pass running, although the queue is empty, long
    // enough for the calls below to meet it.
    _backend.queueReply(QStringLiteral("GET"), QStringLiteral("/orders"),
                        ScriptedReply{.body = Json{{"orders", Json::array()}}, .delayMs = 200});

    // Kept and not awaited: the call marks the service as syncing before it first suspends, which
    // the next line checks.
    auto pass = service->syncPendingOutbox();
    ASSERT_TRUE(service->state().isSyncing);
    // This call must return while the first pass is still running. Had it waited for that pass,
    // isSyncing would be false on the next line.
    await(service->syncPendingOutbox());
    EXPECT_TRUE(service->state().isSyncing);
    _monitor.setLinkTypes({QStringLiteral("wifi")});
    await(std::move(pass));

    // Only the first pass pulled; a second one would have brought the count to 4.
    EXPECT_EQ(pulls(), 2);
    EXPECT_FALSE(service->state().isSyncing);
}

TEST_F(OutboxSyncServiceTest, AQueueThatCannotBeReadEndsThePassWithItsError)
{
    _monitor.setLinkTypes({QStringLiteral("none")});
    const auto service = makeService();
    // Inserted with plain SQL because the payload must not be valid JSON, which a row queued from
    // a Json value always is. Reading the queue then fails before anything can be sent.
    await(_database.run(_database, [](Db& database) {
        database.exec(
            QStringLiteral("INSERT INTO pos_outbox (client_uuid, action_type, payload_json, status, retry_count, "
                           "created_at) VALUES ('broken', 'cash_drop', 'not json', 'pending', 0, '2025-03-09')"));
    }));

    await(service->syncPendingOutbox());

    EXPECT_FALSE(service->state().isSyncing);
    ASSERT_TRUE(service->state().lastError.has_value());
    EXPECT_FALSE(service->state().lastError->isEmpty());
    // A failed pass leaves the time of the last sync unset. The row still counts as pending below,
    // as counting succeeds where reading the payload does not.
    EXPECT_FALSE(service->state().lastSyncTime.has_value());
    EXPECT_EQ(service->state().pendingCount, 1);

    // With the unreadable row gone the next pass succeeds, which must both clear the error and set
    // the sync time.
    await(_database.run(_database, [](Db& database) { database.exec(QStringLiteral("DELETE FROM pos_outbox")); }));
    await(service->syncPendingOutbox());

    EXPECT_FALSE(service->state().lastError.has_value());
    EXPECT_TRUE(service->state().lastSyncTime.has_value());
}

// The pass neither sends such a row nor marks it failed, so the pending count settles at 1 and not
// at 0.
TEST_F(OutboxSyncServiceTest, RowsOfNoTierAreNeverSentAndStayPending)
{
    queue(QStringLiteral("menu_toggle_86"), QStringLiteral("toggle_1"), Json{{"menu_id", 101}, {"available", false}});

    const auto service = makeService();
    ASSERT_TRUE(settlesWithPending(*service, 1));

    EXPECT_TRUE(actionRequests().isEmpty());
    EXPECT_EQ(item(QStringLiteral("toggle_1")).status, QStringLiteral("pending"));
}

// Each shift's opening, sales and closing reach the back end before the next
// shift opens; the back end refuses a second open shift on a terminal.
TEST_F(OutboxSyncServiceTest, ShiftsAreSentOneAfterAnother)
{
    _monitor.setLinkTypes({QStringLiteral("none")});
    // Both shifts are queued in full before any pass runs, so one pass has to work out the order.
    // Neither has a back-end id yet, and the rows name their shift by its local uuid.
    for (const QString& shiftUuid : {QStringLiteral("shift_a"), QStringLiteral("shift_b")}) {
        openLocalShift(shiftUuid);
        queue(QStringLiteral("shift_open"), shiftUuid,
              Json{{"user_id", 7},
                   {"user_name", "Bilal Ahmed"},
                   {"opening_float", 5000.0},
                   {"notes", nullptr},
                   {"opened_at", "2025-03-09T09:00:00.000"}});
        Json sale = orderPayload(QStringLiteral("ord_") + shiftUuid, cart(101, 100, 1));
        sale["shift_uuid"] = shiftUuid.toStdString();
        queue(QStringLiteral("order_create"), QStringLiteral("ord_") + shiftUuid, sale);
        // Only the first shift is closed. Its payload carries shift_id 0, so the 41 in the
        // expected path can only come from the back end's answer to the opening, found through
        // shift_uuid.
        if (shiftUuid == QLatin1String("shift_a")) {
            queue(QStringLiteral("shift_close"), QStringLiteral("close_a"),
                  Json{{"shift_id", 0},
                       {"shift_uuid", "shift_a"},
                       {"denominations", Json::object()},
                       {"counted_cash", 5100.0},
                       {"closed_at", "2025-03-09T15:00:00.000"}});
        }
    }
    const auto service = makeService();

    await(service->syncPendingOutbox());

    EXPECT_EQ(actionRequests(),
              (QStringList{"POST /shifts", "POST /orders/sync", "POST /shifts/41/close", "POST /shifts",
                           "POST /orders/sync"}));
    // Index 1 is the second batch, the sale of shift_b. It must carry 42, the id given to the
    // second opening, and not the 41 of the shift just closed.
    EXPECT_EQ(_backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/orders/sync"))[1].json().at("orders")[0].at(
                  "shift_id"),
              42);
    EXPECT_EQ(service->state().pendingCount, 0);
}

// A row failing for reasons that pass (no answer, a 5xx) is tried every 60 s
// for as long as it takes, and goes as soon as the back end recovers.
TEST_F(OutboxSyncServiceTest, TransientFailuresAreRetriedAtTheCapUntilTheBackEndRecovers)
{
    _monitor.setLinkTypes({QStringLiteral("none")});
    const qint64 shiftId = openServerShift();
    queueCashDrop(QStringLiteral("cash_drop_1"), shiftId);
    // Well above the five attempts after which a refused row is given up, so the loop also shows
    // that transient failures have no such limit.
    constexpr int outageAttempts = 14;
    for (int attempt = 0; attempt < outageAttempts; ++attempt) {
        _backend.queueReply(QStringLiteral("POST"), QStringLiteral("/shifts/*/cash-drops"),
                            replies::failure(503, "SERVER_ERROR", "Maintenance"));
    }
    const auto service = makeService();
    const auto drops = [this] {
        return _backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/shifts/*/cash-drops")).size();
    };

    for (int attempt = 1; attempt <= outageAttempts; ++attempt) {
        await(service->syncPendingOutbox());
        ASSERT_EQ(drops(), attempt);
        const OutboxItem failed = item(QStringLiteral("cash_drop_1"));
        ASSERT_EQ(failed.status, QStringLiteral("failed"));
        ASSERT_EQ(failed.retryCount, attempt);
        // Held back until its wait has passed: 4, 8, 16, 32, then always 60 s.
        const int waitSeconds = attempt >= 5 ? 60 : 2 << attempt;
        // The wait must be exceeded, not just reached. After the first failure it is 2 << 1 = 4 s:
        // the pass at 4 s sends nothing, and the clock then moves to 5 s, where the first pass of
        // the next round sends. The shift would give 64 s at the fifth attempt, so from there the
        // cap of 60 applies.
        _clock.set(failed.lastAttemptAt->addSecs(waitSeconds));
        await(service->syncPendingOutbox());
        ASSERT_EQ(drops(), attempt);
        _clock.set(failed.lastAttemptAt->addSecs(waitSeconds + 1));
    }
    EXPECT_EQ(service->state().pendingCount, 1);

    await(service->syncPendingOutbox());

    EXPECT_EQ(drops(), outageAttempts + 1);
    const OutboxItem row = item(QStringLiteral("cash_drop_1"));
    EXPECT_EQ(row.status, QStringLiteral("synced"));
    // Success leaves the count alone: it holds the 14 failures, while the back end saw 15
    // requests.
    EXPECT_EQ(row.retryCount, outageAttempts);
    EXPECT_EQ(service->state().pendingCount, 0);
}

// One fault per row in the same pass: a 500, a time-out, a dropped connection
// and a refusal. The other rows go on; the transient faults clear on the next
// pass, the refusal is given up on its fifth attempt.
TEST_F(OutboxSyncServiceTest, AFaultOnOneRowLeavesTheOthersProgressing)
{
    _monitor.setLinkTypes({QStringLiteral("none")});
    const qint64 shiftId = openServerShift();
    const qint64 orderId = createServerOrder(QStringLiteral("ord_table5"), QStringLiteral("paylater"));
    queueCashDrop(QStringLiteral("cash_drop_500"), shiftId);
    queue(QStringLiteral("khata_settle"), QStringLiteral("settle_timeout"),
          Json{{"customer_id", 501}, {"amount", 100.0}, {"payment_method", "cash"}});
    queue(QStringLiteral("order_fire"), QStringLiteral("fire_dropped"),
          Json{{"order_id", orderId}, {"cart", cart(402, 120, 1)}});
    // No reply is scripted for this row: the fake back end itself refuses the void, and does so
    // again on each later pass.
    queue(QStringLiteral("order_void"), QStringLiteral("void_refused"),
          Json{{"order_id", orderId}, {"reason_code", "walkout"}, {"pin", "000000"}});
    queueCashDrop(QStringLiteral("cash_drop_fine"), shiftId);
    storeOfflineOrder(QStringLiteral("ord_fine"));
    // Scripted replies are used up in order, so this one meets cash_drop_500, queued first;
    // cash_drop_fine gets the back end's normal answer.
    _backend.queueReply(QStringLiteral("POST"), QStringLiteral("/shifts/*/cash-drops"),
                        replies::failure(500, "SERVER_ERROR", "Database unavailable."));
    // Answered later than the client is willing to wait, so the attempt ends as a time-out.
    _backend.queueReply(QStringLiteral("POST"), QStringLiteral("/customers/501/khata/settle"),
                        ScriptedReply{.delayMs = 1000});
    // Twice: the network layer may send a request again once when its connection drops.
    for (int drop = 0; drop < 2; ++drop) {
        // If the network layer does send again, one attempt uses up both replies. If not, the
        // second pass meets the second reply and the row goes on the third, still within the five
        // passes below.
        _backend.queueReply(QStringLiteral("POST"), QStringLiteral("/orders/*/fire"),
                            ScriptedReply{.dropConnection = true});
    }
    const auto service = makeService();
    const auto statusOf = [this](const char* key) { return item(QString::fromLatin1(key)).status; };

    await(service->syncPendingOutbox());

    EXPECT_EQ(statusOf("cash_drop_fine"), QStringLiteral("synced"));
    EXPECT_EQ(statusOf("ord_fine"), QStringLiteral("synced"));
    for (const char* key : {"cash_drop_500", "settle_timeout", "void_refused"}) {
        EXPECT_EQ(item(QString::fromLatin1(key)).retryCount, 1) << key;
    }

    // The first pass ran above, so pass 5 is the fifth attempt of the refused void. Each pass
    // needs the retry wait behind it, or the failed rows would be held back.
    for (int pass = 2; pass <= 5; ++pass) {
        passRetryWait();
        await(service->syncPendingOutbox());
    }

    for (const char* key : {"cash_drop_500", "settle_timeout", "fire_dropped", "cash_drop_fine", "ord_fine"}) {
        EXPECT_EQ(statusOf(key), QStringLiteral("synced")) << key;
    }
    const OutboxItem refused = item(QStringLiteral("void_refused"));
    EXPECT_EQ(refused.status, QStringLiteral("dead_letter"));
    // The attempt that gives the row up does not raise the count, hence 4 here against the five
    // requests below.
    EXPECT_EQ(refused.retryCount, 4);
    EXPECT_EQ(_backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/orders/*/void")).size(), 5);
    EXPECT_EQ(service->state().pendingCount, 0);
    EXPECT_EQ(service->state().deadLetterCount, 1);
    // Each cash drop counted once at the back end.
    const Json shift = await(_api->get(QStringLiteral("/shifts/current"))).at("data").at("shift");
    // Two drops of 100 make 200, although cash_drop_500 was sent twice.
    EXPECT_EQ(shift.at("paid_in"), 200.0);
}

// The pulls come after every request of the pass, whatever follows the batch
// of new orders or however it ends; the orders pulled are merged over the
// batch's confirmations.
TEST_F(OutboxSyncServiceTest, ThePullsFollowEveryRequestOfThePass)
{
    enum class After { nothing, workOfALaterTier, aRefusedBatch };
    // The rounds share one database and one back end. That is why each has its own order key,
    // clears the recorded requests after its setup and makes a new service.
    for (const After after : {After::nothing, After::workOfALaterTier, After::aRefusedBatch}) {
        SCOPED_TRACE(static_cast<int>(after));
        _monitor.setLinkTypes({QStringLiteral("none")});
        const QString key = QStringLiteral("ord_pulled_%1").arg(static_cast<int>(after));
        storeOfflineOrder(key);
        // The batch of new orders comes first in every round; what follows it is added below, with
        // the two pulls at the end.
        QStringList expected{QStringLiteral("POST /orders/sync")};
        if (after == After::workOfALaterTier) {
            const qint64 shiftId = openServerShift(QStringLiteral("shift_pulled"));
            queueCashDrop(QStringLiteral("cash_drop_pulled"), shiftId);
            expected.append(QStringLiteral("POST /shifts/%1/cash-drops").arg(shiftId));
        }
        if (after == After::aRefusedBatch) {
            _backend.queueReply(QStringLiteral("POST"), QStringLiteral("/orders/sync"),
                                replies::failure(500, "SERVER_ERROR", "Database unavailable."));
        }
        expected.append({QStringLiteral("GET /orders?limit=50&include_items=1"),
                         QStringLiteral("GET /orders?status=unpaid&limit=100&include_items=1")});
        _backend.clearRequests();
        const auto service = makeService();

        await(service->syncPendingOutbox());

        QStringList requests;
        for (const dev_backend::RecordedRequest& request : _backend.requests()) {
            // Cuts off the common path prefix, so that the list reads like the expected one.
            const QString path = request.path.mid(QStringLiteral("/api/pos/v1").size());
            requests.append(request.method + u' ' + path
                            + (request.query.isEmpty() ? QString() : u'?' + request.query));
        }
        EXPECT_EQ(requests, expected);
        const std::optional<LocalOrderModel> order = await(_localOrders->getOrderByClientUuid(key));
        ASSERT_TRUE(order.has_value());
        const bool isAccepted = after != After::aRefusedBatch;
        // The two records differ after a refusal: the outbox row is failed, while the order itself
        // stays pending and has no back-end id.
        EXPECT_EQ(item(key).status, isAccepted ? QStringLiteral("synced") : QStringLiteral("failed"));
        EXPECT_EQ(order->syncStatus, isAccepted ? QStringLiteral("synced") : QStringLiteral("pending"));
        EXPECT_EQ(order->serverOrderId.value_or(0) > 0, isAccepted);
        service->dispose();
    }
}

TEST_F(OutboxSyncServiceTest, TheProviderKeepsOneServiceAndRebuildsItWithANewClient)
{
    _monitor.setLinkTypes({QStringLiteral("none")});
    ProviderContainer container;
    // The container gets the fixture's settings, sealer, connectivity client and database, but
    // builds the API client and the sync service itself, so the links between the providers are
    // what is tested.
    container.overrideWithValue(terminalConfigServiceProvider, *_config);
    container.overrideWithValue(pinSealerProvider, *_sealer);
    container.overrideWithValue(connectivityClientProvider, _connectivityClient);
    container.overrideWithValue(localDatabaseServiceProvider, _database);
    const qint64 shiftId = openServerShift();
    queueCashDrop(QStringLiteral("cash_drop_1"), shiftId);

    OutboxSyncService& first = container.read(outboxSyncServiceProvider);
    EXPECT_EQ(&container.read(outboxSyncServiceProvider), &first);
    // The service depends on the API client, so the next read has to give one that works with the
    // new client. The earlier reference is not used after this point.
    container.invalidate(apiClientProvider);
    OutboxSyncService& rebuilt = container.read(outboxSyncServiceProvider);
    await(rebuilt.syncPendingOutbox());

    EXPECT_EQ(item(QStringLiteral("cash_drop_1")).status, QStringLiteral("synced"));
    EXPECT_EQ(rebuilt.state().pendingCount, 0);
}

// Disposing stops what the screens are told, not the work: the row still goes out and is marked in
// the database.
TEST_F(OutboxSyncServiceTest, AfterDisposeAPassStillSendsButPublishesNothing)
{
    _monitor.setLinkTypes({QStringLiteral("none")});
    const qint64 shiftId = openServerShift();
    queueCashDrop(QStringLiteral("cash_drop_1"), shiftId);
    const auto service = makeService();
    // Waits until the first counts are published, so that the state copied below holds 1 pending
    // row and a later change to 0 would show.
    ASSERT_TRUE(test::waitUntil(service.get(), &NotifierBase::changed,
                                [&service] { return service->state().pendingCount == 1; }));
    const OutboxSyncState before = service->state();

    auto pass = service->syncPendingOutbox();
    service->dispose();
    // Connected after the pass has begun and the service is disposed, so the change published when
    // the pass started is not counted.
    const auto published = countEmissions(service.get(), &NotifierBase::changed);
    await(std::move(pass));

    EXPECT_EQ(item(QStringLiteral("cash_drop_1")).status, QStringLiteral("synced"));
    EXPECT_EQ(*published, 0);
    // Still 1, although the row is synced in the database by now: the state stays as it was at
    // disposal.
    EXPECT_EQ(service->state().pendingCount, before.pendingCount);
}

TEST_F(OutboxSyncServiceTest, AServiceDestroyedDuringAPassLeavesItsWorkForTheNext)
{
    _monitor.setLinkTypes({QStringLiteral("none")});
    const qint64 shiftId = openServerShift();
    queueCashDrop(QStringLiteral("cash_drop_1"), shiftId);
    // The delay leaves the request unanswered while the service is destroyed, so the pass is
    // suspended at that moment.
    _backend.queueReply(QStringLiteral("POST"), QStringLiteral("/shifts/*/cash-drops"), ScriptedReply{.delayMs = 300});
    auto service = makeService();

    // While the back end still works on the cash drop.
    QObject::connect(&_backend.server(), &dev_backend::BackendServer::requestRecorded, &_backend.server(),
                     [&service](const test::RecordedRequest& request) {
                         // The service is destroyed from within the server's signal, once the cash
                         // drop has arrived. The connection hangs on the server and not on the
                         // service, which does not survive the slot.
                         if (request.path.endsWith(QLatin1String("/cash-drops"))) {
                             service.reset();
                         }
                     });
    auto pass = service->syncPendingOutbox();
    // The pass must still finish for its caller after the service is gone; a pass that never
    // resumed would leave this wait hanging.
    await(std::move(pass));

    EXPECT_EQ(_backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/shifts/*/cash-drops")).size(), 1);
    // The request went out once, but its outcome was never recorded, so the row keeps the status
    // it was given for sending.
    EXPECT_EQ(item(QStringLiteral("cash_drop_1")).status, QStringLiteral("syncing"));
}

} // namespace
