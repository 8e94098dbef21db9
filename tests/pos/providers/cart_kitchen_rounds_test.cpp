/*
 * Tests how a cart fires its unsent lines to the kitchen in numbered rounds. Each test fills the
 * fixture's cart, fires through the order repository and compares the ticket, the requests sent
 * and the local database rows. The first round creates the order, and later rounds extend it by
 * its back-end id or, offline, by its client key. Held replies let a test change the ticket
 * between the request and its answer. The request log accumulates across steps, so tests take it
 * before a step whose requests they check alone.
 */
#include "pos/providers/cart_notifier.h"

#include "core/api/api_exception.h"
#include "pos/providers/register_fixture.h"
#include "pos/providers/repository_providers.h"
#include "pos/providers/seed_menu_items.h"
#include "pos/repositories/order_repository.h"
#include "support/await.h"
#include "support/failure_of.h"
#include "support/qstring_printer.h"
#include "support/wait_until.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using test::chai;
using test::kebab;
using test::lemonade;

using ::testing::ElementsAre;

// Menu ids of the fired lines by round, and of the unsent lines under 0.
std::map<qint64, QList<qint64>> roundsOf(const CartState& ticket)
{
    // A round gets a key only when it has a line, so comparing the whole map also proves that
    // nothing is unsent when key 0 is absent. A line is listed once whatever its quantity: two
    // kebabs and a chai give {201, 402}.
    std::map<qint64, QList<qint64>> rounds;
    for (const auto& [round, lines] : ticket.firedRoundsGrouped()) {
        for (const CartItem& line : lines) {
            rounds[round].append(line.menuId);
        }
    }
    for (const CartItem& line : ticket.unsentItems()) {
        rounds[0].append(line.menuId);
    }
    return rounds;
}

class KitchenRounds : public test::RegisterFixture {
protected:
    static constexpr qint64 staffId = 7;

    // Two kebabs and a chai for table 5.
    void ringUpTable()
    {
        _cart.setOrderType(QStringLiteral("dinein"));
        _cart.setTableNumber(QStringLiteral("5"));
        _cart.addItem(kebab, {}, {}, 2);
        _cart.addItem(chai);
    }

    // The task starts running when called, not when awaited, so a test can keep it, wait for its
    // request to arrive and change the cart before the answer.
    QCoro::Task<FireBatchResult> fire()
    {
        return _cart.fireDraftsToKitchen(staffId, read(orderRepositoryProvider), std::nullopt);
    }

    // Built from the fixture's clock, so it matches the ticket's key only while the clock reads
    // the same millisecond as when the first round was fired.
    QString newOrderKey() const { return QStringLiteral("ord_%1_3").arg(_clock.now().toMSecsSinceEpoch()); }

    // Outbox rows that still wait to reach the back end.
    QList<SqlRow> queuedRows()
    {
        return rows(QStringLiteral("SELECT client_uuid, status FROM pos_outbox WHERE status IN ('pending', 'failed')"));
    }

    // Returns once the back end has the request but has not answered it. Cart changes made before
    // this point might still be included in the round.
    void waitHeld(const std::shared_ptr<test::ReplyHold>& hold)
    {
        ASSERT_TRUE(test::waitUntil(hold.get(), &test::ReplyHold::requestHeld, [&] { return hold->isHolding(); }));
    }

    // Declared before _cart, whose callback reads it through this.
    qint64 _microseconds = 1741496700000000;
    CartNotifier _cart{_clock, [this] { return _microseconds; }};
};

TEST_F(KitchenRounds, FirstRoundCreatesAPayLaterOrderAndLaterRoundsExtendIt)
{
    ringUpTable();

    const FireBatchResult first = test::await(fire());

    const auto creations = _backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/orders"));
    // Taking the log here leaves the second round's check with its own request only.
    EXPECT_THAT(takeRequestLog(), ElementsAre(QStringLiteral("POST /orders")));
    ASSERT_EQ(creations.size(), 1);
    const Json created = creations.first().json();
    EXPECT_EQ(created.at("payment_method"), "paylater");
    EXPECT_EQ(created.at("payments"), Json::parse(R"([{"method": "paylater", "amount": 0}])"));
    EXPECT_EQ(created.at("client_uuid"), newOrderKey().toStdString());
    EXPECT_EQ(created.at("customer").at("table_number"), "5");
    EXPECT_EQ(created.at("staff_id"), staffId);
    for (const Json& line : created.at("cart")) {
        EXPECT_EQ(line.at("batch_number"), 1);
        EXPECT_EQ(line.at("is_fired"), true);
    }
    // An order fired offline reports id 0, so a missing id and an offline one both fail here,
    // before the id is dereferenced below.
    ASSERT_GE(first.orderId.value_or(0), 1);
    EXPECT_EQ(first.orderNumber, QStringLiteral("#%1").arg(*first.orderId));
    EXPECT_EQ(_cart.state().activeOrderId, first.orderId);
    EXPECT_EQ(_cart.state().offlineClientUuid, newOrderKey());
    EXPECT_TRUE(_cart.state().isRecalledOrder);
    EXPECT_EQ(roundsOf(_cart.state()), (std::map<qint64, QList<qint64>>{{1, {201, 402}}}));
    const auto stored = rows(QStringLiteral("SELECT client_uuid, server_order_id, sync_status FROM local_orders"));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().value(QStringLiteral("server_order_id")).toLongLong(), *first.orderId);
    EXPECT_EQ(stored.first().value(QStringLiteral("sync_status")).toString(), QStringLiteral("synced"));

    _cart.addItem(lemonade);
    const FireBatchResult second = test::await(fire());

    EXPECT_THAT(takeRequestLog(), ElementsAre(QStringLiteral("POST /orders/%1/fire").arg(*first.orderId)));
    EXPECT_EQ(second.batchNumber, 2);
    EXPECT_EQ(roundsOf(_cart.state()), (std::map<qint64, QList<qint64>>{{1, {201, 402}}, {2, {401}}}));
    EXPECT_EQ(_cart.state().activeOrderId, first.orderId);
    // Both rounds were answered by the back end, so neither may leave a row that would send it
    // again.
    EXPECT_TRUE(queuedRows().isEmpty());
}

TEST_F(KitchenRounds, OfflineRoundsStayOnThisTerminalAndTheOrderLoadsBackWhole)
{
    const AppliedCoupon coupon{QStringLiteral("WELCOME10"), 10, QStringLiteral("P")};
    AppliedManualDiscount discount;
    discount.discountType = QStringLiteral("fixed");
    discount.valueEntered = 100;
    discount.authorizerId = 3;
    ringUpTable();
    _cart.applyCoupon(coupon);
    _cart.applyManualDiscount(discount);
    disconnectBackend();
    // Drops whatever was logged so far, so the empty log checked below speaks for the two offline
    // rounds.
    takeRequestLog();

    const FireBatchResult first = test::await(fire());

    // The result reports 0 for an order without a back-end id, while the ticket holds no id at
    // all.
    EXPECT_EQ(first.orderId, 0);
    EXPECT_TRUE(first.orderNumber.value_or(QString()).startsWith(QStringLiteral("OFFLINE-1-")))
        << first.orderNumber->toStdString();
    const QString key = newOrderKey();
    EXPECT_EQ(_cart.state().activeOrderId, std::nullopt);
    EXPECT_EQ(_cart.state().offlineClientUuid, key);

    _cart.addItem(lemonade);
    const FireBatchResult second = test::await(fire());

    EXPECT_EQ(second.batchNumber, 2);
    EXPECT_EQ(roundsOf(_cart.state()), (std::map<qint64, QList<qint64>>{{1, {201, 402}}, {2, {401}}}));
    EXPECT_THAT(takeRequestLog(), ::testing::IsEmpty());
    const auto queued = queuedRows();
    // The second round joins the waiting order instead of queueing its own row, so one row under
    // the first key carries both.
    ASSERT_EQ(queued.size(), 1);
    EXPECT_EQ(queued.first().value(QStringLiteral("client_uuid")).toString(), key);

    // With id 0 the order is found by its client key.
    const OrderDetail stored = test::await(read(orderRepositoryProvider).getOrderDetails(0, key));
    // This cart's time source differs from the one behind _cart, so line ids that match below come
    // from the stored order and were not made anew.
    CartNotifier recalled(_clock, [] { return qint64(1); });
    recalled.loadFromOrderDetail(stored);

    const CartState& ticket = recalled.state();
    EXPECT_EQ(roundsOf(ticket), (std::map<qint64, QList<qint64>>{{1, {201, 402}}, {2, {401}}}));
    // Two kebabs, one chai and one lemonade.
    EXPECT_EQ(ticket.totalItemsCount(), 4);
    EXPECT_EQ(ticket.coupon, coupon);
    EXPECT_EQ(ticket.manualDiscount, discount);
    EXPECT_EQ(ticket.tableNumber, QStringLiteral("5"));
    EXPECT_EQ(ticket.customer, std::nullopt);
    EXPECT_EQ(ticket.offlineClientUuid, key);
    EXPECT_EQ(ticket.activeOrderId, std::nullopt);
    EXPECT_TRUE(ticket.isRecalledOrder);
    EXPECT_DOUBLE_EQ(ticket.subtotal(), _cart.state().subtotal());
    // A later round tells the lines already fired by their ids.
    ASSERT_EQ(ticket.items.size(), _cart.state().items.size());
    for (qsizetype line = 0; line < ticket.items.size(); ++line) {
        EXPECT_EQ(ticket.items[line].lineId, _cart.state().items[line].lineId) << line;
    }
}

TEST_F(KitchenRounds, RefusedFirstRoundLeavesTheTicketAndNothingBehind)
{
    _backend.setReply(QStringLiteral("POST"), QStringLiteral("/orders"),
                      {.status = 422, .body = {{"success", false}, {"code", "INVALID"}, {"message", "Table closed"}}});
    ringUpTable();
    const CartState before = _cart.state();

    const ApiException refusal = test::failureOf(fire());

    EXPECT_EQ(refusal.status(), 422);
    EXPECT_EQ(_cart.state(), before);
    // A refusal is final, unlike a lost connection: the order is neither stored locally nor queued
    // for another try.
    EXPECT_TRUE(rows(QStringLiteral("SELECT 1 FROM local_orders")).isEmpty());
    EXPECT_TRUE(queuedRows().isEmpty());
}

TEST_F(KitchenRounds, NothingUnsentIsNotFired)
{
    _cart.loadFromOrderDetail(OrderDetail::fromJson(Json::parse(R"({"order_id": 1002, "cart": [
        {"id": 201, "order_menu_id": 5003, "name": "Seekh Kebab", "price": 950.0, "order_batch_id": 56}]})")));
    CartState before = _cart.state();

    // The first pass fires a ticket whose only line already belongs to a batch, the second an
    // empty cart. Both must be refused with the ticket unchanged.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            test::await(fire());
            ADD_FAILURE() << "fired " << attempt;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "No unsent items to fire to kitchen.");
        }
        EXPECT_EQ(_cart.state(), before);
        _cart.clearCart();
        before = _cart.state();
    }
    EXPECT_THAT(takeRequestLog(), ::testing::IsEmpty());
}

TEST_F(KitchenRounds, LinesAddedWhileTheRoundIsOnItsWayStayUnsent)
{
    ringUpTable();
    // The hold must be in place before the round is fired, or the answer could arrive before the
    // cart is changed.
    const auto held = _backend.holdNext(QStringLiteral("POST"), QStringLiteral("/orders"));
    QCoro::Task<FireBatchResult> round = fire();
    waitHeld(held);

    _cart.addItem(lemonade);
    _cart.addItem(chai); // merges into the chai already on its way

    held->release();
    test::await(std::move(round));

    // The merged chai line holds two when the answer comes, but only one was sent. It is split:
    // one goes to round 1 and one stays unsent, listed ahead of the lemonade although it was added
    // later.
    EXPECT_EQ(roundsOf(_cart.state()), (std::map<qint64, QList<qint64>>{{0, {402, 401}}, {1, {201, 402}}}));
    EXPECT_EQ(_cart.state().unsentCount(), 2);
    // Two kebabs, two chais and one lemonade; the split neither loses nor doubles an item.
    EXPECT_EQ(_cart.state().totalItemsCount(), 5);
    EXPECT_TRUE(_cart.state().activeOrderId.has_value());
}

TEST_F(KitchenRounds, AnswerForATicketParkedMeanwhileReachesTheParkSlot)
{
    ringUpTable();
    const auto held = _backend.holdNext(QStringLiteral("POST"), QStringLiteral("/orders"));
    QCoro::Task<FireBatchResult> round = fire();
    waitHeld(held);
    _cart.parkTicket();
    _cart.addItem(lemonade);
    // The ticket now on screen is a different one, and the late answer must not touch it.
    const CartState walkIn = _cart.state();

    held->release();
    const FireBatchResult first = test::await(std::move(round));

    EXPECT_EQ(_cart.state(), walkIn);
    ASSERT_TRUE(_cart.parkedTicket().has_value());
    EXPECT_EQ(_cart.parkedTicket()->activeOrderId, first.orderId);
    EXPECT_FALSE(_cart.parkedTicket()->hasUnsentItems());

    ASSERT_TRUE(_cart.recallParkedTicket());
    _cart.addItem(lemonade);
    takeRequestLog();
    test::await(fire());
    // The recalled ticket extends the order created while it was parked; a second POST to /orders
    // would duplicate it.
    EXPECT_THAT(takeRequestLog(), ElementsAre(QStringLiteral("POST /orders/%1/fire").arg(*first.orderId)));
}

TEST_F(KitchenRounds, RoundOfAnOrderOnlyTheBackEndHoldsTakesItsBatchIdAsTheRound)
{
    _backend.setReply(QStringLiteral("POST"), QStringLiteral("/orders/1002/fire"),
                      {.body = {{"success", true}, {"data", {{"batch_id", 77}, {"order_id", 1002}}}}});
    // Loaded straight from JSON, so this terminal's database has no copy of the order.
    _cart.loadFromOrderDetail(OrderDetail::fromJson(Json::parse(R"({"order_id": 1002, "cart": [
        {"id": 201, "order_menu_id": 5003, "name": "Seekh Kebab", "price": 950.0, "batch_number": 1}]})")));
    _cart.addItem(chai);

    const FireBatchResult round = test::await(fire());

    EXPECT_EQ(round.batchId, 77);
    // Counting on from round 1 would give 2; the new line is filed under the answer's batch id,
    // 77, instead.
    EXPECT_EQ(roundsOf(_cart.state()), (std::map<qint64, QList<qint64>>{{1, {201}}, {77, {402}}}));
}

} // namespace
