// Replies that come too late: the back end does the work, but its answer
// arrives after the register stopped waiting, so the register carries on
// offline and the outbox sends the work again later. Each effect must reach
// the back end once, and the ids it gave must come back here.
#include "pos/services/outbox_sync_service.h"

#include "core/models/cart_item.h"
#include "core/models/checkout_result.h"
#include "core/models/create_order_payload.h"
#include "core/models/customer_model.h"
#include "core/models/khata_settle_payload.h"
#include "core/models/order_refund_payload.h"
#include "core/models/order_void_payload.h"
#include "core/utils/json_read.h"
#include "dev_backend/replies.h"
#include "pos/repositories/customer_repository.h"
#include "pos/repositories/order_repository.h"
#include "pos/services/outbox_fixture.h"
#include "support/await.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using test::await;

const QString saleKey = QStringLiteral("pos_1741500600000_2");
const QString tableKey = QStringLiteral("ord_table5");
const QString voidedKey = QStringLiteral("ord_voided");
const QString refundedKey = QStringLiteral("ord_refunded");
const QString newPatronPhone = QStringLiteral("03215550000");
// Longer than the client's 400 ms wait for a reply.
constexpr int lateMs = 1500;

// Both suites need a back end that finishes the work and a client that has stopped listening. With
// the link type set to none in the constructor, the outbox moves only when a test calls
// syncPendingOutbox().
class LateReplies : public test::OutboxFixture {
protected:
    LateReplies()
    {
        // Passes run only when the test says so.
        _monitor.setLinkTypes({QStringLiteral("none")});
    }

    // The next request to `path` is done by the back end and answered late.
    void answerLate(const char* path)
    {
        // One queued reply serves one POST, so call this just before the request it is meant for.
        // The GETs made by backend() do not use it up.
        _backend.queueReply(QStringLiteral("POST"), QString::fromLatin1(path), replies::late(lateMs));
    }

    // Reads what the back end itself holds, not the local copy, so a test can compare the two
    // sides. The "data" envelope is already taken off the result.
    Json backend(const QString& path, Json query = Json::object())
    {
        return JsonRead::unwrapData(await(_api->get(path, std::move(query))));
    }
};

class OutboxLateReplyTest : public LateReplies, public ::testing::WithParamInterface<bool> {
protected:
    // Both repositories work on the fixture's own database and clock, so the rows they queue are
    // the ones items() and the sync service see.
    OutboxLateReplyTest()
        : _orders(*_api, *_config, _database, *_localOrders, *_localShifts, _settings, *_sealer, _clock)
        , _customers(*_api, _database, _localCustomers, _clock)
    {
    }

    Json backendOrder(qint64 orderId) { return backend(QStringLiteral("/orders/%1").arg(orderId)); }

    // Needs an active shift, because the result is dereferenced without a check; the test opens
    // one first.
    double localDrawer() { return await(_localShifts->getActiveShift())->expectedCash; }

    static QList<CartItem> linesOf(const LocalOrderModel& order)
    {
        QList<CartItem> items;
        for (const Json& line : Json::parse(order.itemsJson.toStdString())) {
            items.append(CartItem::fromJson(line));
        }
        return items;
    }

    // Two at 100 make 200, and 16 % tax makes 232. That amount, not the 300 tendered, is what the
    // drawer gains.
    CreateOrderPayload cashSale()
    {
        CreateOrderPayload sale;
        sale.cart = cart(101, 100, 2);
        sale.orderType = QStringLiteral("counter");
        sale.paymentMethod = QStringLiteral("cash");
        sale.amountTendered = 300;
        sale.customer = Json::object();
        sale.clientUuid = saleKey;
        sale.staffId = 7;
        return sale;
    }

    // Paid by card, so the local drawer must not move. It carries the table's own key, which ties
    // the settlement to the order already stored under it.
    CreateOrderPayload cardSettlement(const QList<CartItem>& lines)
    {
        CreateOrderPayload settle;
        settle.cart = toJsonArray(lines);
        settle.orderType = QStringLiteral("dinein");
        settle.paymentMethod = QStringLiteral("card");
        settle.customer = Json::object();
        settle.clientUuid = tableKey;
        settle.staffId = 7;
        return settle;
    }

    static OrderVoidPayload walkout(qint64 orderId)
    {
        return {.orderId = orderId,
                .reasonNote = QStringLiteral("Customer Walkout"),
                .reasonCode = QStringLiteral("walkout"),
                .globalRestock = true,
                .pin = test::managerPin};
    }

    // Refunds one unit of the order's first line: 100 plus 16 % tax is 116, at the back end and in
    // the local drawer alike.
    static OrderRefundPayload firstLineOnce(qint64 orderId)
    {
        return {.orderId = orderId,
                .items = Json::array({Json{{"line_index", 0}, {"quantity", 1}, {"restock", false}}}),
                .reasonNote = QStringLiteral("Food Quality"),
                .reasonCode = QStringLiteral("customer_complaint"),
                .pin = test::managerPin};
    }

    static KhataSettlePayload cashSettlement(double amount)
    {
        KhataSettlePayload payload;
        payload.amount = amount;
        payload.paymentMethod = QStringLiteral("cash");
        payload.taxMode = QStringLiteral("inclusive");
        return payload;
    }

    OrderRepository _orders;
    CustomerRepository _customers;
};

// With the back end replaying its first answer to a repeated key, and with it
// answering 409 instead.
TEST_P(OutboxLateReplyTest, EveryEffectReachesTheBackEndOnceAndTheIdsComeBack)
{
    // Shift, orders and customer are set up before the first answerLate(), so none of this can use
    // up a late reply meant for a later step.
    const qint64 shiftId = openServerShift();
    const qint64 tableId = createServerOrder(tableKey, QStringLiteral("paylater"));
    const qint64 voidedId = createServerOrder(voidedKey);
    const qint64 refundedId = createServerOrder(refundedKey);
    // Customer 501 is copied from the back end, so both sides start from the same balance and must
    // both end at 250.
    await(_localCustomers.cacheCustomers(
        {CustomerModel::fromJson(backend(QStringLiteral("/customers/501")).at("customer"))}));
    const double balanceBefore = await(_localCustomers.getCustomerById(501))->currentTabBalance;
    ASSERT_DOUBLE_EQ(balanceBefore, 1250);

    // isOffline shows that the register gave up waiting, although the back end has taken the sale.
    // The outbox row queued now is therefore a repeat from its first sending on.
    answerLate("/orders");
    EXPECT_TRUE(await(_orders.submitOrder(cashSale())).isOffline);

    // The round is the table's stored lines plus one new dish, as a register would send it.
    QList<CartItem> round = linesOf(*await(_localOrders->getOrderByClientUuid(tableKey)));
    round.append(CartItem::fromJson(cart(402, 120, 2).at(0)));
    answerLate("/orders/*/fire");
    const FireBatchResult fired = await(_orders.fireOrderBatch(tableId, round, tableKey));
    // The settlement is built from the lines the firing returned, not from the list that was
    // passed in.
    answerLate("/orders/*/settle");
    EXPECT_TRUE(await(_orders.settleOrder(tableId, cardSettlement(fired.items))).isOffline);

    answerLate("/orders/*/void");
    await(_orders.voidOrder(walkout(voidedId), voidedKey));
    answerLate("/orders/*/refund");
    EXPECT_EQ(await(_orders.refundOrder(firstLineOnce(refundedId), refundedKey)).at("status"), "queued_offline");

    answerLate("/customers/*/khata/settle");
    EXPECT_TRUE(await(_customers.settleDebt(501, cashSettlement(1000))).isOffline);
    answerLate("/customers");
    const CustomerModel patron = await(_customers.createCustomer(
        Json{{"name", "Zainab Farooq"}, {"telephone", newPatronPhone.toStdString()}, {"tab_enabled", true}}));
    // The back end has created the customer, but its id never arrived, so the local row lives
    // under a negative id. The update below is queued against that id and can go out only once the
    // real one is known.
    ASSERT_LT(patron.id, 0);
    // Waits in the outbox for the new customer's server id.
    await(_customers.updateCustomer(patron.id, Json{{"credit_limit", 8000.0}}));

    const QString cashDropKey = QStringLiteral("cash_drop_1741501200000");
    // Put straight into the outbox, without a repository call or recordCashDropLocally(), so the
    // local drawer sum at the end has no 250 in it.
    queue(QStringLiteral("cash_drop"), cashDropKey,
          Json{{"shift_id", shiftId}, {"type", "paid_in"}, {"amount", 250.0}, {"reason_notes", "Float top-up"}});
    // Nothing has sent the cash drop yet, so this late reply meets its first sending, inside the
    // first sync pass.
    answerLate("/shifts/*/cash-drops");

    // Nine rows: sale, fire, settle, void, refund, khata settlement, new customer, customer update
    // and cash drop.
    ASSERT_EQ(items().size(), 9);
    _backend.setConflictOnRepeatedKey(GetParam());
    const auto service = makeService();
    await(service->syncPendingOutbox());
    EXPECT_EQ(item(cashDropKey).status, QStringLiteral("failed")); // its answer came late too
    // The second pass sends the cash drop again, under a key the back end has already seen.
    passRetryWait();
    await(service->syncPendingOutbox());

    for (const OutboxItem& row : items()) {
        EXPECT_EQ(row.status, QStringLiteral("synced")) << row.clientUuid.toStdString();
    }
    EXPECT_EQ(service->state().pendingCount, 0);
    // In the 409 run this shows that a conflict on a repeated key counts as done and not as a
    // refusal.
    EXPECT_EQ(service->state().deadLetterCount, 0);

    // Once each at the back end.
    int salesOfTheKey = 0;
    const Json orders = backend(QStringLiteral("/orders")).at("orders");
    // The list also holds the orders created during setup, so only those with the sale's key are
    // counted.
    for (const Json& order : orders) {
        salesOfTheKey += JsonRead::readString(order, "client_uuid") == saleKey ? 1 : 0;
    }
    EXPECT_EQ(salesOfTheKey, 1);
    const Json table = backendOrder(tableId);
    // The stored lines and one new dish make three. The round was sent twice, so more lines would
    // mean it was added twice.
    EXPECT_EQ(table.at("cart").size(), 3u);
    EXPECT_EQ(table.at("payment_status"), "paid");
    EXPECT_EQ(backendOrder(voidedId).at("payment_status"), "voided");
    EXPECT_EQ(backendOrder(refundedId).at("refunded_amount"), 116.0); // 100 plus 16 % tax, not twice
    // 1250 less 1000 is 250; a settlement applied twice would give -750.
    EXPECT_EQ(backend(QStringLiteral("/customers/501")).at("customer").at("current_tab_balance"), 250.0);
    const Json patrons = backend(QStringLiteral("/customers"), Json{{"q", newPatronPhone.toStdString()}});
    // An assertion that stops the test, because the first element is read next. Two matches would
    // mean the repeated request created the customer again.
    ASSERT_EQ(patrons.at("customers").size(), 1u);
    // The update was queued under the negative id, so this limit shows it was sent on to the real
    // customer.
    EXPECT_EQ(patrons.at("customers")[0].at("credit_limit"), 8000.0);
    EXPECT_EQ(backend(QStringLiteral("/shifts/current")).at("shift").at("paid_in"), 250.0);

    // Here too, each moved once, and the back end's ids came back.
    EXPECT_DOUBLE_EQ(await(_localCustomers.getCustomerById(501))->currentTabBalance, 250);
    // Opening float 5000, cash sale 232 and khata settlement 1000 come in; the voided order's 290
    // and the refund's 116 go out. The card settlement leaves no trace here.
    EXPECT_DOUBLE_EQ(localDrawer(), 5000 + 232 + 1000 - 290 - 116);
    EXPECT_GT(await(_localOrders->getOrderByClientUuid(saleKey))->serverOrderId.value_or(0), 0);
    // Looked up by uuid, because the negative id known to the test has been replaced by the back
    // end's.
    EXPECT_EQ(await(_localCustomers.getCustomerByUuid(*patron.clientUuid))->id,
              patrons.at("customers")[0].at("id").get<qint64>());
}

// GoogleTest accepts only letters, digits and underscores in these suffixes, and each must be
// unique.
INSTANTIATE_TEST_SUITE_P(RepeatedKeys, OutboxLateReplyTest, ::testing::Values(false, true), [](const auto& testCase) {
    return std::string(testCase.param ? "answered_409" : "answered_as_first");
});

// A batch of offline orders whose answer came too late: the back end took the
// orders while the register counted them failed. Sent again with a newer
// order, the batch meets a back end that answers orders it holds "duplicate",
// or 409 with or without a result per order.
struct ResentCase {
    // GoogleTest finds this by argument-dependent lookup and prints the case's name in failures
    // instead of the raw bytes of the struct.
    friend void PrintTo(const ResentCase& example, std::ostream* out) { *out << example.name; }

    const char* name;
    test::ResentOrdersAnswer answer;
};

class ResentBatchTest : public LateReplies, public ::testing::WithParamInterface<ResentCase> { };

TEST_P(ResentBatchTest, EveryOrderEndsSyncedUnderTheBackEndsIdAndNoneIsGivenUp)
{
    const QStringList sentBefore{QStringLiteral("pos_1741500600000_1"), QStringLiteral("pos_1741500600000_2")};
    const QString sentOnce = QStringLiteral("pos_1741500900000_3");
    for (const QString& key : sentBefore) {
        storeOfflineOrder(key);
    }
    // The first pass sends both orders in one batch and loses the answer, so the back end holds
    // them while their rows here say failed.
    answerLate("/orders/sync");
    _backend.setResentOrdersAnswer(GetParam().answer);
    const auto service = makeService();
    await(service->syncPendingOutbox());
    for (const QString& key : sentBefore) {
        ASSERT_EQ(item(key).status, QStringLiteral("failed"));
        // As if it had failed four times: a fifth refusal would give it up.
        setFailures(key, 4, _clock.now());
    }
    // Stored after the first pass, so the second batch mixes two orders the back end holds with
    // one it has never seen.
    storeOfflineOrder(sentOnce);
    passRetryWait();

    // This single pass must finish all three orders, since the two older ones have no failure left
    // to spare.
    await(service->syncPendingOutbox());

    const Json orders = backend(QStringLiteral("/orders")).at("orders");
    for (const QString& key : sentBefore + QStringList{sentOnce}) {
        EXPECT_EQ(item(key).status, QStringLiteral("synced")) << key.toStdString();
        QList<qint64> backEndIds;
        // Collects every id filed under this key: an empty list would mean a lost order, two
        // entries a doubled one.
        for (const Json& order : orders) {
            if (JsonRead::readString(order, "client_uuid") == key) {
                backEndIds.append(order.at("order_id").get<qint64>());
            }
        }
        ASSERT_EQ(backEndIds.size(), 1) << key.toStdString() << " once at the back end";
        // serverOrderId is optional, and an empty one never equals a value, so an id that was not
        // written back fails here too.
        EXPECT_EQ(await(_localOrders->getOrderByClientUuid(key))->serverOrderId, backEndIds.first())
            << key.toStdString();
    }
    EXPECT_EQ(service->state().deadLetterCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, ResentBatchTest,
                         ::testing::Values(ResentCase{"duplicate", test::ResentOrdersAnswer::duplicate},
                                           ResentCase{"conflict", test::ResentOrdersAnswer::conflict},
                                           ResentCase{"conflictWithResults",
                                                      test::ResentOrdersAnswer::conflictWithResults}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
