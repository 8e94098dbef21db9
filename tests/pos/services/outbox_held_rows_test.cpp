// Work the cashier changes while a drain pass holds the queue's rows (the pass
// has taken them and waits on the back end), and orders the back end took
// without naming their ids, through the real repositories and the back end in
// process, drained pass after pass: a row is sent only while it still waits,
// nothing the cashier withdrew reaches the back end, every order ends as the
// cashier left it on both sides, and every shift's expected cash, here and
// there, is what its drawer holds.
#include "pos/services/outbox_sync_service.h"

#include "core/constants/outbox_actions.h"
#include "core/constants/outbox_statuses.h"
#include "core/models/cart_item.h"
#include "core/models/shift_summary.h"
#include "core/utils/json_read.h"
#include "dev_backend/replies.h"
#include "pos/services/offline_till_fixture.h"
#include "support/await.h"
#include "support/qstring_printer.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using test::await;

const QString firstShift = QStringLiteral("shift_first");
const QString nextShift = QStringLiteral("shift_next");
constexpr int passesAtMost = 10;

class HeldRows : public test::OfflineTillFixture {
public:
    // The stories: each works the till, lets a pass take rows, acts while the
    // pass holds them, drains, and checks how the order and its shift end.

    // A sale and a refund of it made offline, a pay-in queued before them; the
    // batch meets a busy back end, so the sale's creation still waits when the
    // pass takes the pay-in and the refund, and the sale is voided while the
    // pay-in is on its way. Before, the withdrawn refund went back to waiting,
    // was sent five times after the voided sale, refused each time, and ended
    // a dead letter; a back end that took it would have paid it out twice.
    void aVoidWithdrawsARefundThePassHolds()
    {
        openShiftOnline(firstShift);
        goOffline();
        await(_localShifts->recordCashDropQueued(
            QStringLiteral("paid_in"), 200,
            {OutboxActions::cashDrop, nextKey(QStringLiteral("cash_drop_")),
             Json{{"type", "paid_in"}, {"amount", 200.0}, {"reason_notes", "Float top-up"}}}));
        const QString sale = sellInOpenShift(QStringLiteral("cash"));
        refundOneUnit(sale);
        const QString refund = items().last().clientUuid;
        comeBackOnline();
        _backend.queueReply(QStringLiteral("POST"), QStringLiteral("/orders/sync"),
                            replies::failure(503, "SERVICE_UNAVAILABLE", "The back end is restarting."));

        whileAPassHolds("POST", "/shifts/*/cash-drops", [&] { voidOrder(sale); });
        drainUntilNothingWaits();

        EXPECT_EQ(item(refund).status, OutboxStatuses::canceled);
        EXPECT_TRUE(_backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/orders/*/refund")).isEmpty());
        expectStatusBothSides(sale, "voided");
        EXPECT_DOUBLE_EQ(drawer(), 5200);
        expectTheShiftMeetsItsDrawer(firstShift);
    }

    // A cash sale made offline, voided while the pass has its creation in
    // hand: the creation goes out as it was taken, and the void after it.
    // Before, a void folded into a creation a pass had read went out as a
    // paid sale: the back end expected 232 more than the drawer held.
    void aVoidOfASaleWhoseCreationThePassHolds()
    {
        openShiftOnline(firstShift);
        goOffline();
        const QString sale = sellInOpenShift(QStringLiteral("cash"));
        comeBackOnline();

        whileAPassHolds("POST", "/orders/sync", [&] { voidOrder(sale); });
        drainUntilNothingWaits();

        EXPECT_EQ(_backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/orders/*/void")).size(), 1);
        expectStatusBothSides(sale, "voided");
        EXPECT_DOUBLE_EQ(drawer(), 5000);
        expectTheShiftMeetsItsDrawer(firstShift);
    }

    // A tab fired offline and paid in cash while the pass has its creation in
    // hand. Before, the payment was written into the creation the pass had
    // read: the tab went out unpaid, the paid creation met the back end as a
    // duplicate, and the back end kept the tab unpaid, 232 short of the drawer.
    void aSettlementOfATabWhoseCreationThePassHolds()
    {
        openShiftOnline(firstShift);
        goOffline();
        const QString tab = sellInOpenShift(QStringLiteral("paylater"));
        comeBackOnline();

        whileAPassHolds("POST", "/orders/sync", [&] { payInCash(tab, cart(101, 100, 2), 300); });
        drainUntilNothingWaits();

        expectStatusBothSides(tab, "paid");
        EXPECT_DOUBLE_EQ(drawer(), 5232);
        expectTheShiftMeetsItsDrawer(firstShift);
    }

    // Two tabs fired offline; the back end refuses their batch, and while the
    // pass holds that answer (it has taken both creations, to send each alone
    // next), the shift is closed as waste at the back end and here, and the
    // next shift opened. Before, the waste close withdrew the creations, and
    // the pass sent them all the same after the waste close: the back end kept
    // both tabs live, unpaid, in a shift already closed.
    void aWasteCloseOfTabsWhoseCreationsThePassHolds()
    {
        const qint64 wasted = openShiftOnline(firstShift);
        goOffline();
        const QStringList tabs{sellInOpenShift(QStringLiteral("paylater")),
                               sellInOpenShift(QStringLiteral("paylater"))};
        comeBackOnline();
        _backend.queueReply(QStringLiteral("POST"), QStringLiteral("/orders/sync"),
                            replies::failure(422, "ORDER_REJECTED", "Item 999 is not available."));

        whileAPassHolds("POST", "/orders/sync", [&] {
            const Json waste{{"reason_note", "End of Day Store Closeout"},
                             {"manager_pin", test::managerPin.toStdString()}};
            await(_api->post(QStringLiteral("/shifts/%1/close-waste").arg(wasted), waste));
            await(_localShifts->closeWasteLocally(false, test::managerPin, QStringLiteral("End of Day Store Closeout"),
                                                  activeShift().localRowId.value_or(0)));
        });
        openShiftOnline(nextShift);
        drainUntilNothingWaits();

        for (const QString& tab : tabs) {
            expectStatusBothSides(tab, "voided");
        }
        expectTheShiftMeetsItsDrawer(firstShift);
        expectTheShiftMeetsItsDrawer(nextShift);
    }

    // Work on a tab that goes on a row of its own while a pass has the tab's
    // creation in hand; either way a drink (402, 120) joins the two units of
    // 101 on the tab: 371.20 with 16 % tax.

    // The tab settled in cash with the drink added at the till.
    void settleWithADrink(const QString& tabKey)
    {
        Json lines = cart(101, 100, 2);
        lines.push_back(cart(402, 120, 1).at(0));
        payInCash(tabKey, lines, 400);
    }

    // The drink fired as the tab's second round.
    void fireADrinkAsTheNextRound(const QString& tabKey)
    {
        _clock.advanceMs(60'000);
        const CartItem firstRound = CartItem::fromJson(cart(101, 100, 2).at(0))
                                        .copyWith({.isFired = true, .orderBatchId = 1, .batchNumber = 1});
        const QList<CartItem> ticket{firstRound, CartItem::fromJson(cart(402, 120, 1).at(0))};
        EXPECT_EQ(await(_orders.fireOrderBatch(0, ticket, tabKey)).orderId, 0);
    }

    // A pay-in of 200 queued with the back end away.
    void queuePayIn()
    {
        await(_localShifts->recordCashDropQueued(
            QStringLiteral("paid_in"), 200,
            {OutboxActions::cashDrop, nextKey(QStringLiteral("cash_drop_")),
             Json{{"type", "paid_in"}, {"amount", 200.0}, {"reason_notes", "Float top-up"}}}));
    }

protected:
    // A pass runs until the back end holds its request to `method` `path`: the
    // pass has taken its rows by then. `action` runs, the answer goes, and the
    // pass ends.
    template <typename Action> void whileAPassHolds(const char* method, const char* path, Action action)
    {
        const auto hold = _backend.holdNext(QString::fromLatin1(method), QString::fromLatin1(path));
        QCoro::Task<> pass = _service->syncPendingOutbox();
        ASSERT_TRUE(test::waitUntil(hold.get(), &test::ReplyHold::requestHeld, [&hold] { return hold->isHolding(); }));
        action();
        hold->release();
        await(std::move(pass));
    }

    // The tab the register recalls, paid in cash a minute later with `lines`
    // on its ticket: its order has no back-end id yet, so it goes under the
    // tab's own key.
    void payInCash(const QString& tabKey, const Json& lines, double tendered)
    {
        _clock.advanceMs(60'000);
        CreateOrderPayload payment;
        payment.shiftId = activeShift().id;
        payment.cart = lines;
        payment.orderType = QStringLiteral("counter");
        payment.paymentMethod = QStringLiteral("cash");
        payment.amountTendered = tendered;
        payment.clientUuid = tabKey;
        payment.staffId = 7;
        EXPECT_TRUE(await(_orders.submitOrder(payment)).isOffline);
    }

    // The back end is reachable again; the passes the register runs.
    void comeBackOnline()
    {
        pointApiAt(_backend.port());
        _service = makeService();
    }

    // Passes past every retry wait, until nothing waits.
    void drainUntilNothingWaits()
    {
        for (int pass = 0; pass < passesAtMost && await(_outbox.getPendingCount()) > 0; ++pass) {
            passRetryWait();
            await(_service->syncPendingOutbox());
        }
        EXPECT_EQ(await(_outbox.getPendingCount()), 0);
    }

    // The shift keyed `shiftUuid`: what the back end expects in its drawer is
    // what it expects here, and what the drawer holds.
    void expectTheShiftMeetsItsDrawer(const QString& shiftUuid)
    {
        const std::optional<ShiftSummary> shift = await(_localShifts->getShiftByUuid(shiftUuid));
        ASSERT_TRUE(shift && shift->serverShiftId) << shiftUuid.toStdString();
        const double drawerHeld = shift->expectedCash;
        EXPECT_DOUBLE_EQ(await(_localShifts->getXReportLocally(*shift)).expectedCash, drawerHeld)
            << shiftUuid.toStdString();
        const Json atBackEnd = backEndXReport(*shift->serverShiftId);
        EXPECT_DOUBLE_EQ(atBackEnd.at("expected_cash").get<double>(), drawerHeld) << atBackEnd.dump();
    }

    // The order's payment status here and at the back end.
    void expectStatusBothSides(const QString& clientUuid, const char* status)
    {
        const std::optional<LocalOrderModel> here = await(_localOrders->getOrderByClientUuid(clientUuid));
        ASSERT_TRUE(here && here->serverOrderId) << clientUuid.toStdString() << " has its back-end id";
        EXPECT_EQ(here->paymentStatus, QString::fromLatin1(status));
        EXPECT_EQ(backEndOrder(clientUuid).at("payment_status"), status);
    }

    std::unique_ptr<OutboxSyncService> _service;
};

// What the cashier does while a pass holds rows, and how the order must end.
struct HeldCase {
    const char* name;
    void (HeldRows::*story)();
};

void PrintTo(const HeldCase& held, std::ostream* out)
{
    *out << held.name;
}

class WhileAPassHoldsRows : public HeldRows, public ::testing::WithParamInterface<HeldCase> { };

TEST_P(WhileAPassHoldsRows, TheOrderEndsAsTheCashierLeftItOnBothSides)
{
    (this->*GetParam().story)();
    EXPECT_EQ(await(_outbox.getCounts()).deadLetter, 0);
}

INSTANTIATE_TEST_SUITE_P(Stories, WhileAPassHoldsRows,
                         ::testing::Values(HeldCase{"void_withdraws_a_refund_the_pass_holds",
                                                    &HeldRows::aVoidWithdrawsARefundThePassHolds},
                                           HeldCase{"void_of_a_sale_whose_creation_the_pass_holds",
                                                    &HeldRows::aVoidOfASaleWhoseCreationThePassHolds},
                                           HeldCase{"settlement_of_a_tab_whose_creation_the_pass_holds",
                                                    &HeldRows::aSettlementOfATabWhoseCreationThePassHolds},
                                           HeldCase{"waste_close_of_tabs_whose_creations_the_pass_holds",
                                                    &HeldRows::aWasteCloseOfTabsWhoseCreationsThePassHolds}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// A settlement or a round of a tab, queued on a row of its own, and whether a
// pass has that row in hand when the tab is voided.
struct TabWorkCase {
    const char* name;
    void (HeldRows::*work)(const QString& tabKey);
    const char* path; // where the work goes at the back end
    bool isPaid;
    bool isHeldAtTheVoid;
};

void PrintTo(const TabWorkCase& work, std::ostream* out)
{
    *out << work.name;
}

class AVoidOfATabWhoseCreationMetA503 : public HeldRows, public ::testing::WithParamInterface<TabWorkCase> { };

// A tab fired offline, a pay-in queued before it; while a pass has the tab's
// creation in hand, the tab is settled in cash or fired a second round, on a
// row of its own; the batch meets a 503. Voided then, the void goes out in the
// creation, which carries every line of the tab, and the settlement or round
// is withdrawn. Before, it stayed queued: sent five times to the voided order,
// refused, it ended a dead letter while the close waited for its retries, and
// the voided order at the back end lacked the lines the register voided. When
// a pass has that row in hand at the void, the void goes behind it on a row of
// its own. The settlement's cash stays in the drawer and the void gives it
// back, as for any void of a paid sale, and the close then goes in one pass.
TEST_P(AVoidOfATabWhoseCreationMetA503, TakesTheTabsQueuedWorkWithItOrGoesBehindTheWorkAPassHolds)
{
    const TabWorkCase& work = GetParam();
    openShiftOnline(firstShift);
    goOffline();
    queuePayIn();
    const QString tab = sellInOpenShift(QStringLiteral("paylater"));
    comeBackOnline();
    const test::ScriptedReply busy = replies::failure(503, "SERVICE_UNAVAILABLE", "The back end is restarting.");
    _backend.queueReply(QStringLiteral("POST"), QStringLiteral("/orders/sync"), busy);
    if (work.isHeldAtTheVoid) {
        _backend.queueReply(QStringLiteral("POST"), QStringLiteral("/shifts/*/cash-drops"), busy);
    }
    whileAPassHolds("POST", "/orders/sync", [&] { (this->*work.work)(tab); });
    const OutboxItem queuedWork = items().last();
    ASSERT_NE(queuedWork.clientUuid, tab);
    const Json createdAt = item(tab).payload.at("created_at");
    EXPECT_DOUBLE_EQ(drawer(), work.isPaid ? 5571.20 : 5200);

    if (work.isHeldAtTheVoid) {
        passRetryWait();
        _backend.queueReply(QStringLiteral("POST"), QStringLiteral("/orders/sync"), busy);
        whileAPassHolds("POST", "/shifts/*/cash-drops", [&] { voidOrder(tab); });
        EXPECT_EQ(item(queuedWork.clientUuid).status, OutboxStatuses::pending);
        EXPECT_EQ(item(QStringLiteral("void_") + tab).actionType, OutboxActions::orderVoid);
        EXPECT_FALSE(item(tab).payload.contains("is_voided"));
    } else {
        voidOrder(tab);
        EXPECT_EQ(item(queuedWork.clientUuid).status, OutboxStatuses::canceled);
        const Json creation = item(tab).payload;
        EXPECT_EQ(creation.at("is_voided"), true);
        EXPECT_EQ(creation.at("cart").size(), 2) << creation.dump();
        EXPECT_EQ(creation.value("created_at", Json()), createdAt);
    }
    EXPECT_DOUBLE_EQ(drawer(), 5200);
    const double registersTotal = await(_localOrders->getOrderByClientUuid(tab))->totalAmount;
    EXPECT_DOUBLE_EQ(registersTotal, 371.20);
    endShiftOffline(OutboxActions::shiftClose);
    const QString close = items().last().clientUuid;

    passRetryWait();
    await(_service->syncPendingOutbox());

    EXPECT_EQ(item(close).status, OutboxStatuses::synced);
    EXPECT_EQ(_backend.requestsTo(QStringLiteral("POST"), QString::fromLatin1(work.path)).size(),
              work.isHeldAtTheVoid ? 1 : 0);
    expectStatusBothSides(tab, "voided");
    const Json atBackEnd = backEndOrder(tab);
    EXPECT_EQ(atBackEnd.at("cart").size(), 2) << atBackEnd.dump();
    EXPECT_DOUBLE_EQ(atBackEnd.at("total").get<double>(), registersTotal);
    expectTheShiftMeetsItsDrawer(firstShift);
    EXPECT_EQ(await(_outbox.getCounts()).deadLetter, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Work, AVoidOfATabWhoseCreationMetA503,
    ::testing::Values(
        TabWorkCase{"settlement", &HeldRows::settleWithADrink, "/orders/*/settle", true, false},
        TabWorkCase{"round", &HeldRows::fireADrinkAsTheNextRound, "/orders/*/fire", false, false},
        TabWorkCase{"settlement_a_pass_holds", &HeldRows::settleWithADrink, "/orders/*/settle", true, true},
        TabWorkCase{"round_a_pass_holds", &HeldRows::fireADrinkAsTheNextRound, "/orders/*/fire", false, true}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Whether the back end lists, in the shift's orders, the order it took
// without naming its id.
struct UnnumberedCase {
    const char* name;
    bool isListed;
};

void PrintTo(const UnnumberedCase& unnumbered, std::ostream* out)
{
    *out << unnumbered.name;
}

class UnnumberedOrders : public HeldRows, public ::testing::WithParamInterface<UnnumberedCase> { };

// Fifty-one cash sales made offline, the first refunded in part, the shift
// closed; the batch is done at the back end but its answer comes too late, and
// sent again it is answered 409 naming no order, so every order is synced
// without its id. Before, the first sale, older than the fifty the pull reads,
// never got its id: its refund and the close behind it waited for ever.
TEST_P(UnnumberedOrders, GetTheirIdsFromTheirShiftsListOrEndTheWorkThatNeedsThem)
{
    const qint64 shiftId = openShiftOnline(firstShift);
    goOffline();
    QStringList sales;
    for (int sale = 0; sale < 51; ++sale) {
        sales.append(sellInOpenShift(QStringLiteral("cash")));
    }
    refundOneUnit(sales.first());
    const QString refund = items().last().clientUuid;
    endShiftOffline(OutboxActions::shiftClose);
    const QString close = items().last().clientUuid;
    comeBackOnline();
    _backend.queueReply(QStringLiteral("POST"), QStringLiteral("/orders/sync"), replies::late(1500));
    _backend.setResentOrdersAnswer(test::ResentOrdersAnswer::conflict);
    if (!GetParam().isListed) {
        _backend.setReply(QStringLiteral("GET"), QStringLiteral("/orders"),
                          test::jsonReply(200, Json{{"success", true}, {"data", {{"orders", Json::array()}}}}));
    }

    await(_service->syncPendingOutbox());
    drainUntilNothingWaits();

    EXPECT_EQ(item(close).status, OutboxStatuses::synced);
    bool isShiftListRead = false;
    for (const test::RecordedRequest& request : _backend.requestsTo(QStringLiteral("GET"), QStringLiteral("/orders"))) {
        isShiftListRead = isShiftListRead || request.query.contains(QStringLiteral("shift_id=%1").arg(shiftId));
    }
    EXPECT_TRUE(isShiftListRead);
    if (!GetParam().isListed) {
        EXPECT_EQ(item(refund).status, OutboxStatuses::deadLetter);
        EXPECT_EQ(item(refund).errorMessage, QStringLiteral("Its order's id never came back."));
        return;
    }
    EXPECT_EQ(item(refund).status, OutboxStatuses::synced);
    EXPECT_EQ(await(_outbox.getCounts()).deadLetter, 0);
    expectStatusBothSides(sales.first(), "partially_refunded");
    expectTheShiftMeetsItsDrawer(firstShift);
}

INSTANTIATE_TEST_SUITE_P(Lists, UnnumberedOrders,
                         ::testing::Values(UnnumberedCase{"listed_in_its_shift", true},
                                           UnnumberedCase{"never_listed", false}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
