// A back end too busy to take requests: it limits its rate (429, with and
// without "Retry-After") or times requests out (408) for longer than five
// passes. Nothing is given up, and once it takes requests again every row
// reaches it once.
#include "pos/services/outbox_sync_service.h"

#include "core/models/customer_model.h"
#include "core/utils/json_read.h"
#include "dev_backend/replies.h"
#include "pos/services/outbox_fixture.h"
#include "support/await.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using test::await;
using test::ScriptedReply;

const QString orderKey = QStringLiteral("ord_busy");
const QString busyCashDropKey = QStringLiteral("cash_drop_busy");
const QString customerKey = QStringLiteral("cust_busy");

class OutboxBusyBackendTest : public test::OutboxFixture {
protected:
    // A sale, a pay-in of a shift the back end knows and a new customer, all
    // queued while the back end was out of reach: one row for each of the
    // batch, the single actions and the creates.
    void queueWork()
    {
        // Passes run only when the test says so.
        _monitor.setLinkTypes({QStringLiteral("none")});
        _shiftId = openServerShift();
        storeOfflineOrder(orderKey);
        queueCashDrop(busyCashDropKey, 250);
        CustomerModel customer;
        customer.id = -1741500000000;
        customer.name = QStringLiteral("Zainab Farooq");
        customer.telephone = QStringLiteral("03215550000");
        customer.clientUuid = customerKey;
        await(_localCustomers.saveLocalCustomer(customer, false, customerKey));
        queue(QStringLiteral("customer_create"), customerKey,
              Json{{"name", "Zainab Farooq"},
                   {"telephone", "03215550000"},
                   {"tab_enabled", false},
                   {"credit_limit", 0.0},
                   {"payment_terms_days", 30},
                   {"client_uuid", customerKey.toStdString()},
                   {"is_offline", true}});
        _backend.clearRequests();
    }

    void queueCashDrop(const QString& clientUuid, double amount)
    {
        queue(QStringLiteral("cash_drop"), clientUuid,
              Json{{"shift_id", _shiftId},
                   {"type", "paid_in"},
                   {"amount", amount},
                   {"reason_code", "other_in"},
                   {"reason_notes", "Float top-up"}});
    }

    Json backend(const QString& path, Json query = Json::object())
    {
        return JsonRead::unwrapData(await(_api->get(path, std::move(query))));
    }

    qsizetype sendsTo(const QString& path) const { return _backend.requestsTo(QStringLiteral("POST"), path).size(); }

    qint64 _shiftId = 0;
};

struct BusyCase {
    const char* name;
    ScriptedReply reply;
};

void PrintTo(const BusyCase& busyCase, std::ostream* out)
{
    *out << busyCase.name;
}

class BusyBackend : public OutboxBusyBackendTest, public ::testing::WithParamInterface<BusyCase> { };

TEST_P(BusyBackend, NothingIsGivenUpAndEachRowArrivesOnceWhenItEnds)
{
    queueWork();
    _backend.limitRequests(1000, GetParam().reply);
    const auto service = makeService();

    constexpr int busyPasses = 7;
    for (int pass = 0; pass < busyPasses; ++pass) {
        await(service->syncPendingOutbox());
        passRetryWait();
    }

    for (const QString& key : {orderKey, busyCashDropKey, customerKey}) {
        const OutboxItem row = item(key);
        EXPECT_EQ(row.status, QStringLiteral("failed")) << key.toStdString();
        EXPECT_EQ(row.retryCount, busyPasses) << key.toStdString();
    }
    EXPECT_EQ(service->state().deadLetterCount, 0);
    EXPECT_EQ(service->state().pendingCount, 3);

    _backend.limitRequests(0, {});
    await(service->syncPendingOutbox());

    for (const QString& key : {orderKey, busyCashDropKey, customerKey}) {
        EXPECT_EQ(item(key).status, QStringLiteral("synced")) << key.toStdString();
    }
    EXPECT_EQ(service->state().pendingCount, 0);
    // Once each at the back end: one order, one pay-in, one customer.
    const Json orders = backend(QStringLiteral("/orders")).at("orders");
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].at("client_uuid"), orderKey.toStdString());
    EXPECT_EQ(backend(QStringLiteral("/shifts/current")).at("shift").at("paid_in"), 250.0);
    EXPECT_EQ(backend(QStringLiteral("/customers"), Json{{"q", "Zainab"}}).at("customers").size(), 1u);
    EXPECT_GT(await(_localOrders->getOrderByClientUuid(orderKey))->serverOrderId.value_or(0), 0);
    EXPECT_GT(await(_localCustomers.getCustomerByUuid(customerKey))->id, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, BusyBackend,
    ::testing::Values(BusyCase{"too_many_requests", replies::tooManyRequests()},
                      BusyCase{"too_many_requests_retry_after_a_second", replies::tooManyRequests("1")},
                      BusyCase{"request_timeout", replies::failure(408, "REQUEST_TIMEOUT", "Request timed out.")}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A pay-in turned away with "Retry-After: 120" waits two minutes, and so does
// the pay-out queued behind it; the other tiers go on.
TEST_F(OutboxBusyBackendTest, RetryAfterHoldsTheRowAndTheRowsBehindItInItsTier)
{
    queueWork();
    queueCashDrop(QStringLiteral("cash_drop_behind"), 100);
    _backend.queueReply(QStringLiteral("POST"), QStringLiteral("/shifts/*/cash-drops"),
                        replies::tooManyRequests("120"));
    const auto service = makeService();
    const QString cashDrops = QStringLiteral("/shifts/*/cash-drops");
    const QDateTime turnedAway = _clock.now();

    await(service->syncPendingOutbox());

    EXPECT_EQ(sendsTo(cashDrops), 1);
    EXPECT_EQ(item(QStringLiteral("cash_drop_behind")).status, QStringLiteral("pending"));
    EXPECT_EQ(item(orderKey).status, QStringLiteral("synced"));
    EXPECT_EQ(item(customerKey).status, QStringLiteral("synced"));

    // Past the usual wait after one failure (4 s), still within two minutes.
    for (const int secondsLater : {61, 118}) {
        _clock.set(turnedAway.addSecs(secondsLater));
        await(service->syncPendingOutbox());
        EXPECT_EQ(sendsTo(cashDrops), 1) << secondsLater << " s later";
    }

    _clock.set(turnedAway.addSecs(122));
    await(service->syncPendingOutbox());

    EXPECT_EQ(sendsTo(cashDrops), 3);
    EXPECT_EQ(item(busyCashDropKey).status, QStringLiteral("synced"));
    EXPECT_EQ(item(QStringLiteral("cash_drop_behind")).status, QStringLiteral("synced"));
    EXPECT_EQ(backend(QStringLiteral("/shifts/current")).at("shift").at("paid_in"), 350.0);
}

struct LongWaitCase {
    const char* name;
    QByteArray (*retryAfter)(const QDateTime& now);
};

void PrintTo(const LongWaitCase& waitCase, std::ostream* out)
{
    *out << waitCase.name;
}

class LongRetryAfter : public OutboxBusyBackendTest, public ::testing::WithParamInterface<LongWaitCase> { };

// However long the back end asks for, the row is tried again after 15 minutes.
TEST_P(LongRetryAfter, IsCappedAtFifteenMinutes)
{
    queueWork();
    _backend.queueReply(QStringLiteral("POST"), QStringLiteral("/shifts/*/cash-drops"),
                        replies::tooManyRequests(GetParam().retryAfter(_clock.now())));
    const auto service = makeService();
    const QDateTime turnedAway = _clock.now();
    await(service->syncPendingOutbox());

    _clock.set(turnedAway.addSecs(15 * 60 - 2));
    await(service->syncPendingOutbox());
    EXPECT_EQ(item(busyCashDropKey).status, QStringLiteral("failed"));

    _clock.set(turnedAway.addSecs(15 * 60 + 2));
    await(service->syncPendingOutbox());
    EXPECT_EQ(item(busyCashDropKey).status, QStringLiteral("synced"));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, LongRetryAfter,
    ::testing::Values(LongWaitCase{"an_hour_in_seconds", [](const QDateTime&) { return QByteArray("3600"); }},
                      LongWaitCase{"a_date_two_hours_ahead",
                                   [](const QDateTime& now) {
                                       return now.toUTC().addSecs(7200).toString(Qt::RFC2822Date).toLatin1();
                                   }}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
