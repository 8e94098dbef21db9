// A whole day worked without the back end, through the real repositories,
// then drained once the network returns.
#include "pos/services/outbox_sync_service.h"

#include "core/models/cart_item.h"
#include "core/models/checkout_result.h"
#include "core/models/create_order_payload.h"
#include "core/models/customer_model.h"
#include "core/models/khata_settle_payload.h"
#include "core/models/order_refund_payload.h"
#include "core/models/order_void_payload.h"
#include "pos/repositories/customer_repository.h"
#include "pos/repositories/order_repository.h"
#include "pos/services/outbox_fixture.h"
#include "support/await.h"
#include "support/loopback.h"
#include "support/qstring_printer.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using test::await;

// The repositories share the fixture's database, stores and clock, so a day's work through them
// fills the same outbox that the sync service later drains.
class OutboxOfflineDayTest : public test::OutboxFixture {
protected:
    OutboxOfflineDayTest()
        : _orders(*_api, *_config, _database, *_localOrders, *_localShifts, _settings, *_sealer, _clock)
        , _customers(*_api, _database, _localCustomers, _clock)
    {
    }

    // Every step of the day happens a minute after the one before.
    void nextMinute() { _clock.advanceMs(60'000); }
    // The key is unique only as long as the clock moves: two calls with one prefix in the same
    // minute would give the same key. That is why nextMinute() stands between the steps.
    QString epochKey(const QString& prefix) const { return prefix + QString::number(_clock.now().toMSecsSinceEpoch()); }

    // Sells two at 100 and one at 50, so 250 before tax. Without a customer the sale carries an
    // empty object, not null.
    CheckoutResult sell(const QString& clientUuid, const QString& tender, std::optional<Json> customer = std::nullopt)
    {
        CreateOrderPayload sale;
        sale.cart = cart(101, 100, 2);
        // cart() returns an array, so its single line is taken out first; pushing the array itself
        // would nest it inside the cart.
        sale.cart.push_back(cart(301, 50, 1).at(0));
        sale.orderType = QStringLiteral("counter");
        sale.paymentMethod = tender;
        // Only cash has money handed over; a khata sale is tendered 0.
        sale.amountTendered = tender == QLatin1String("cash") ? 300 : 0;
        sale.customer = customer.value_or(Json::object());
        sale.clientUuid = clientUuid;
        sale.staffId = 7;
        return await(_orders.submitOrder(sale));
    }

    // Does both halves of a cash movement: the local shift's books first, then the outbox row. The
    // shift must already have a local row id, which is dereferenced unchecked.
    void queueCashDrop(const ShiftSummary& shift, const QString& type, double amount, std::optional<QString> pin)
    {
        await(_localShifts->recordCashDropLocally(type, amount));
        // The shift has no server id yet, so shift_id is 0 and the local row id and uuid say which
        // shift is meant. The request must still go out to /shifts/41.
        Json payload{{"shift_id", 0},
                     {"local_shift_id", *shift.localRowId},
                     {"shift_uuid", shift.shiftUuid.value_or(QString()).toStdString()},
                     {"type", type.toStdString()},
                     {"amount", amount},
                     {"reason_code", nullptr},
                     {"reason_notes", "Till movement"}};
        // The field is left out altogether when no PIN is given, as for the paid_in movement
        // below.
        if (pin) {
            payload["manager_pin"] = pin->toStdString();
        }
        queue(QStringLiteral("cash_drop"), epochKey(QStringLiteral("cash_drop_")), payload);
    }

    // The table's lines as stored, and one more dish for the next round.
    QList<CartItem> nextRoundOf(const QString& clientUuid)
    {
        // The order must be stored under this key, since the result is used without a check.
        const std::optional<LocalOrderModel> order = await(_localOrders->getOrderByClientUuid(clientUuid));
        QList<CartItem> items;
        for (const Json& line : Json::parse(order->itemsJson.toStdString())) {
            items.append(CartItem::fromJson(line));
        }
        items.append(CartItem::fromJson(cart(402, 120, 2).at(0)));
        return items;
    }

    QString requestKeyOf(const test::RecordedRequest& request) const
    {
        return request.headers.value(QStringLiteral("x-idempotency-key"));
    }

    OrderRepository _orders;
    CustomerRepository _customers;
};

TEST_F(OutboxOfflineDayTest, EveryActionOfTheDayArrivesOnceInOrderAndTheIdsComeBack)
{
    // Table 5 has been open since before the outage; the back end knows it.
    const qint64 tableOrderId = createServerOrder(QStringLiteral("ord_table5"), QStringLiteral("paylater"));
    // Forgets the requests made while setting up, so that the check for an empty list and the
    // ordered list further down see only the day's own traffic.
    _backend.clearRequests();
    _monitor.setLinkTypes({QStringLiteral("none")});
    // Nothing listens on this port, so every direct call of the repositories fails and the work
    // has to be queued.
    pointApiAt(test::closedPort());

    const QString morningShift = epochKey(QStringLiteral("shift_"));
    const ShiftSummary bilal = openLocalShift(morningShift);
    // The row uses the shift's own uuid as its key, and the back end's id 41 is later looked for
    // on the local shift with that uuid.
    queue(QStringLiteral("shift_open"), morningShift,
          Json{{"user_id", 7},
               {"user_name", "Bilal Ahmed"},
               {"opening_float", 5000.0},
               {"notes", nullptr},
               {"opened_at", _clock.now().toString(Qt::ISODateWithMs).toStdString()}});
    nextMinute();
    const CustomerModel patron = await(_customers.createCustomer(Json{
        {"name", "Zainab Farooq"}, {"telephone", "03215550000"}, {"tab_enabled", true}, {"credit_limit", 5000.0}}));
    // A negative id marks a customer the back end has not numbered yet. The credit sale and the
    // settlement below are both made against it.
    ASSERT_LT(patron.id, 0);
    nextMinute();
    const CheckoutResult cashSale =
        sell(epochKey(QStringLiteral("pos_")) + QStringLiteral("_2"), QStringLiteral("cash"));
    // Offline there is no order number to return, so the id is 0 and the sale is known only by its
    // clientUuid.
    ASSERT_EQ(cashSale.orderId, 0);
    nextMinute();
    // The customer JSON still holds the negative id here; by the time the batch is sent it must
    // read 503.
    const CheckoutResult creditSale =
        sell(epochKey(QStringLiteral("pos_")) + QStringLiteral("_2"), QStringLiteral("khata"), patron.toJson());
    nextMinute();
    await(
        _orders.fireOrderBatch(tableOrderId, nextRoundOf(QStringLiteral("ord_table5")), QStringLiteral("ord_table5")));
    nextMinute();
    queueCashDrop(bilal, QStringLiteral("paid_in"), 1000, std::nullopt);
    nextMinute();
    queueCashDrop(bilal, QStringLiteral("paid_out"), 300, test::managerPin);
    nextMinute();
    await(_orders.voidOrder(OrderVoidPayload{.orderId = tableOrderId,
                                             .reasonNote = QStringLiteral("Customer Walkout"),
                                             .reasonCode = QStringLiteral("walkout"),
                                             .globalRestock = true,
                                             .pin = test::managerPin},
                            QStringLiteral("ord_table5")));
    nextMinute();
    // The sale being refunded has no server id, so orderId is 0 and the clientUuid passed last
    // names the order. The request can be addressed only after the sale has been synced.
    await(_orders.refundOrder(
        OrderRefundPayload{
            .orderId = 0,
            .items = Json::array({Json{
                {"line_index", 0}, {"menu_id", 101}, {"quantity", 1}, {"unit_price", 100.0}, {"restock", false}}}),
            .reasonNote = QStringLiteral("Food Quality"),
            .reasonCode = QStringLiteral("customer_complaint"),
            .pin = test::managerPin},
        *cashSale.clientUuid));
    nextMinute();
    KhataSettlePayload settlement;
    settlement.amount = 100;
    settlement.paymentMethod = QStringLiteral("cash");
    settlement.taxMode = QStringLiteral("inclusive");
    await(_customers.settleDebt(patron.id, settlement));
    nextMinute();
    // Ends Bilal's shift and returns the one opened for Hina. Sales from here on belong to her
    // shift, which gets its server id from the handover request.
    const ShiftSummary hina = await(_localShifts->handoverShiftLocally(true, 8, QStringLiteral("Hina Tariq"),
                                                                       QStringLiteral("5678"), *bilal.localRowId));
    nextMinute();
    const CheckoutResult eveningSale =
        sell(epochKey(QStringLiteral("pos_")) + QStringLiteral("_2"), QStringLiteral("cash"));
    nextMinute();
    await(_localShifts->closeWasteLocally(true, test::managerPin, QStringLiteral("End of Day Store Closeout"),
                                          *hina.localRowId));
    // Proves the outage was complete: if even one call had reached the back end, the checks on
    // order and count below would mean little.
    ASSERT_TRUE(_backend.requests().isEmpty());
    const QList<OutboxItem> queued = items();
    // Thirteen rows: shift opening, customer, three sales, fire, two cash movements, void, refund,
    // settlement, handover and waste close. They become twelve requests, because the first two
    // sales share a batch.
    ASSERT_EQ(queued.size(), 13);

    const auto service = makeService();
    // The address is put right before the link comes up. The test never calls syncPendingOutbox(),
    // so it is the change to wifi that sets the draining off, and by then the port must be the
    // real one.
    pointApiAt(_backend.port());
    _monitor.setLinkTypes({QStringLiteral("wifi")});
    ASSERT_TRUE(settlesWithPending(*service, 0));

    // Bilal's shift first, in the tiers' order: the shift, the customer, the
    // new orders together, then the rest in queue order, and the handover.
    // Then Hina's shift, which the handover numbered: her sale, her waste close.
    EXPECT_EQ(actionRequests(),
              (QStringList{
                  "POST /shifts",
                  "POST /customers",
                  "POST /orders/sync",
                  QStringLiteral("POST /orders/%1/fire").arg(tableOrderId),
                  "POST /shifts/41/cash-drops",
                  "POST /shifts/41/cash-drops",
                  QStringLiteral("POST /orders/%1/void").arg(tableOrderId),
                  QStringLiteral("POST /orders/%1/refund").arg(tableOrderId + 1),
                  "POST /customers/503/khata/settle",
                  "POST /shifts/41/handover",
                  "POST /orders/sync",
                  "POST /shifts/42/close-waste",
              }));

    // Each row went once, under its own key; the orders went once each in the batch.
    QSet<QString> keys;
    // Order batches are skipped because one request there stands for several rows. A set hides
    // repeats, but the exact request list above would already have shown them.
    for (const test::RecordedRequest& request : _backend.requests()) {
        if (request.method == QLatin1String("POST") && !request.path.endsWith(QLatin1String("/orders/sync"))) {
            keys.insert(requestKeyOf(request));
        }
    }
    QSet<QString> expectedKeys;
    // Leaving out the three sales, ten of the thirteen rows must each have sent their own key.
    for (const OutboxItem& row : queued) {
        if (row.actionType != QLatin1String("order_create")) {
            expectedKeys.insert(row.clientUuid);
        }
    }
    EXPECT_EQ(keys, expectedKeys);
    const auto batches = _backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/orders/sync"));
    // Hina's sale cannot join the first batch: its shift has no server id until the handover has
    // been answered.
    ASSERT_EQ(batches.size(), 2);
    const Json bilalsOrders = batches[0].json().at("orders");
    ASSERT_EQ(bilalsOrders.size(), 2u);
    EXPECT_EQ(bilalsOrders[0].at("client_uuid"), cashSale.clientUuid->toStdString());
    // The sale was made before the shift had a number, so 41 was filled in after the shift opening
    // was answered. The same goes for customer 503 in the credit sale.
    EXPECT_EQ(bilalsOrders[0].at("shift_id"), 41);
    EXPECT_EQ(bilalsOrders[1].at("customer").at("customer_id"), 503);
    const Json hinasOrders = batches[1].json().at("orders");
    ASSERT_EQ(hinasOrders.size(), 1u);
    EXPECT_EQ(hinasOrders[0].at("client_uuid"), eveningSale.clientUuid->toStdString());
    EXPECT_EQ(hinasOrders[0].at("shift_id"), 42);

    // The back end has one of each.
    const Json listed = await(_api->get(QStringLiteral("/orders"))).at("data").at("orders");
    // The table's order from before the outage and the three sales of the day.
    EXPECT_EQ(listed.size(), 4u);
    const Json found = await(_api->get(QStringLiteral("/customers"), Json{{"q", "Zainab"}})).at("data").at("customers");
    EXPECT_EQ(found.size(), 1u);

    // Its ids are written back here, and nothing waits.
    for (const std::optional<QString>& key : {cashSale.clientUuid, creditSale.clientUuid, eveningSale.clientUuid}) {
        // The sales returned no order id, so the clientUuid is the way back to the local row.
        const std::optional<LocalOrderModel> order = await(_localOrders->getOrderByClientUuid(*key));
        ASSERT_TRUE(order.has_value());
        EXPECT_TRUE(order->serverOrderId.value_or(0) > 0) << key->toStdString();
    }
    EXPECT_EQ(await(_localCustomers.getCustomerByUuid(*patron.clientUuid))->id, 503);
    EXPECT_EQ(await(_localShifts->getShiftByUuid(morningShift))->serverShiftId, 41);
    // Hina's shift gets its id from the answer to the handover, not from an opening request of its
    // own.
    EXPECT_EQ(await(_localShifts->getShiftByUuid(*hina.shiftUuid))->serverShiftId, 42);
    for (const OutboxItem& row : items()) {
        EXPECT_EQ(row.status, QStringLiteral("synced")) << row.clientUuid.toStdString();
    }
    EXPECT_EQ(service->state().pendingCount, 0);
    EXPECT_EQ(service->state().deadLetterCount, 0);

    // PINs reached the back end opened and stay sealed here.
    const auto voids = _backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/orders/*/void"));
    EXPECT_EQ(voids.first().json().at("pin"), test::managerPin.toStdString());
    // Counts the outbox rows whose stored payload contains the PIN's digits anywhere; none may.
    // The pattern spells the digits out instead of using managerPin, so the two have to be changed
    // together.
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) AS n FROM pos_outbox WHERE payload_json LIKE ?"),
                   {QStringLiteral("%482913%")})
                  .first()
                  .value(QStringLiteral("n"))
                  .toInt(),
              0);
}

} // namespace
