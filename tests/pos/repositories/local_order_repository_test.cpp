/*
 * Runs the order repository against a database and checks the rows it leaves behind. The fixture
 * supplies the repository, a clock set by hand, the PIN sealer and helpers that store or read rows
 * directly, so results are checked without going through the code under test alone. Orders live in
 * local_orders, their queued uploads in pos_outbox and the day's counter in daily_sequences; many
 * tests are about keeping the first two in step. Repository calls hand back a pending result that
 * await() completes. The clock stands at 10:00 on 5 March 2024 until a test moves it, while
 * makeOrder() dates its orders 09:00.
 */
#include "pos/repositories/local_order_repository.h"

#include "core/storage/database_error.h"
#include "pos/repositories/local_order_fixture.h"
#include "support/await.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using test::await;
using test::makeOrder;

class LocalOrderRepositoryTest : public test::LocalOrderFixture { };

// --- offline numbering ---------------------------------------------------

struct SequenceCase {
    const char* name;
    QList<qint64> storedToday; // daily_seq of rows stored earlier today
    // The number the first draw must return; the second draw is expected to be one higher.
    qint64 expectedFirst;
};

class DailySequence : public test::LocalOrderFixture, public ::testing::WithParamInterface<SequenceCase> { };

// Draws twice after storing the given rows. The first number is the day's highest stored number
// plus one, but not below 101.
TEST_P(DailySequence, StartsAtOneHundredAndOneOrAfterTheDaysHighestStoredNumber)
{
    int n = 0;
    for (const qint64 seq : GetParam().storedToday) {
        ++n;
        // The counter goes into both the key and the minute, which keeps keys distinct. The minute
        // pattern has room for one digit, so a case can list up to nine numbers.
        LocalOrderModel order =
            makeOrder(QStringLiteral("ord_%1").arg(n), QStringLiteral("2024-03-05T08:0%1:00.000").arg(n));
        order.dailySeq = seq;
        store(order);
    }
    // Yesterday's higher numbers do not count.
    LocalOrderModel yesterday = makeOrder(QStringLiteral("ord_old"), QStringLiteral("2024-03-04T23:59:00.000"));
    yesterday.dailySeq = 900;
    store(yesterday);

    EXPECT_EQ(await(_repository->getNextDailySeq()), GetParam().expectedFirst);
    // Consecutive even when no order was saved in between.
    EXPECT_EQ(await(_repository->getNextDailySeq()), GetParam().expectedFirst + 1);
}

// With 104 and 130 stored the next number is 131, so gaps are not filled. A stored 50 would lead
// to 51, but the floor lifts it to 101.
INSTANTIATE_TEST_SUITE_P(LocalOrderRepository, DailySequence,
                         ::testing::Values(SequenceCase{"EmptyDay", {}, 101},
                                           SequenceCase{"MergedRowsUpTo130", {104, 130}, 131},
                                           SequenceCase{"LowStoredNumber", {50}, 101}),
                         [](const auto& testCase) { return testCase.param.name; });

TEST_F(LocalOrderRepositoryTest, NumberingRestartsEachDayAndTwoDrawsAtOnceNeverShareANumber)
{
    EXPECT_EQ(await(_repository->getNextDailySeq()), 101);
    // Both draws are started before either is awaited, so they can overlap. Either may come first;
    // the test asks only that they differ and that the lower one follows 101.
    auto first = _repository->getNextDailySeq();
    auto second = _repository->getNextDailySeq();
    const qint64 a = await(std::move(first));
    const qint64 b = await(std::move(second));
    EXPECT_NE(a, b);
    EXPECT_EQ(std::min(a, b), 102);

    // One second past midnight starts a new count at 101. The counter of the previous day is kept,
    // which makes two rows.
    _clock.set(QDateTime(QDate(2024, 3, 6), QTime(0, 0, 1)));
    EXPECT_EQ(await(_repository->getNextDailySeq()), 101);
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM daily_sequences ORDER BY seq_date")).size(), 2);
}

// --- saving an order with its outbox row ------------------------------------

TEST_F(LocalOrderRepositoryTest, SavesTheOrderAndItsPendingOutboxRowAndReadsTheRowBackUnchanged)
{
    LocalOrderModel order = makeOrder(QStringLiteral("ord_1_1"));
    // These nullable columns get values, among them a negative customer id, to prove that they
    // survive the trip through the database.
    order.customerId = -1709630000000;
    order.customerClientUuid = QStringLiteral("c-uuid");
    order.notes = QStringLiteral("T4");
    order.shiftId = 3;
    order.serverOrderId = std::nullopt;
    const Json payload = Json::parse(R"({"client_uuid":"ord_1_1","cart":[],"total_amount":232})");

    await(_repository->saveOrder(order, payload));

    EXPECT_EQ(await(_repository->getOrderByKey(QStringLiteral("ord_1_1"))), order);
    // The outbox row is filed under the order's client key when saveOrder() is given no key of its
    // own.
    const auto queued = outboxRow(QStringLiteral("ord_1_1"));
    ASSERT_TRUE(queued);
    EXPECT_EQ(queued->value("action_type").toString(), QStringLiteral("order_create"));
    EXPECT_EQ(queued->value("payload_json").toString(), QString::fromStdString(payload.dump()));
    EXPECT_EQ(queued->value("status").toString(), QStringLiteral("pending"));
    EXPECT_EQ(queued->value("retry_count").toInt(), 0);
    // The queue time comes from the clock, not from the order, which was created an hour earlier.
    EXPECT_EQ(queued->value("created_at").toString(), QStringLiteral("2024-03-05T10:00:00.000"));
}

// A second save of an order whose creation is still queued merges the two payloads. The row also
// starts over: status, retry count, error and last attempt are reset.
TEST_F(LocalOrderRepositoryTest, RewritingAQueuedCreationKeepsItsKeptKeysAndRequeuesItFresh)
{
    insertOutboxRow(QStringLiteral("ord_1_1"), QStringLiteral("order_create"),
                    QStringLiteral(R"({"customer":{"id":9},"table_number":"T4","coupon":{"code":"A"},"staff_id":null,)"
                                   R"("total_amount":100,"order_total":100,"order_date":"2024-03-05"})"),
                    QStringLiteral("failed"));
    exec(QStringLiteral("UPDATE pos_outbox SET retry_count = 3, error_message = 'HTTP 503', last_attempt_at = 'x'"));
    // Remembered so the test can tell a replaced row from one updated in place.
    const qint64 oldId = outboxRow(QStringLiteral("ord_1_1"))->value("id").toLongLong();

    await(_repository->saveOrder(makeOrder(QStringLiteral("ord_1_1")),
                                 Json::parse(R"({"customer":null,"cart":[1],"staff_id":7,"total_amount":250})")));

    const auto queued = outboxRow(QStringLiteral("ord_1_1"));
    ASSERT_TRUE(queued);
    // The new null customer gives way to the stored one, while staff_id 7 and total_amount 250
    // replace the old values. Coupon, table_number and order_date are carried over because the new
    // payload lacks them; the old order_total of 100 is dropped. Since text is compared, key order
    // counts too: new keys first, then the kept ones.
    EXPECT_EQ(queued->value("payload_json").toString(),
              QStringLiteral(R"({"customer":{"id":9},"cart":[1],"staff_id":7,"total_amount":250,)"
                             R"("coupon":{"code":"A"},"table_number":"T4","order_date":"2024-03-05"})"));
    EXPECT_EQ(queued->value("status").toString(), QStringLiteral("pending"));
    EXPECT_EQ(queued->value("retry_count").toInt(), 0);
    EXPECT_TRUE(queued->value("error_message").isNull());
    EXPECT_TRUE(queued->value("last_attempt_at").isNull());
    // A higher id shows that the rewritten payload is a new row, placed behind what was queued
    // before it.
    EXPECT_GT(queued->value("id").toLongLong(), oldId);
}

TEST_F(LocalOrderRepositoryTest, ASettlementQueuesItsOwnRowBesideTheCreationAndTakesNothingFromOtherActions)
{
    insertOutboxRow(QStringLiteral("ord_1_1"), QStringLiteral("order_create"),
                    QStringLiteral(R"({"coupon":{"code":"A"}})"));

    // The last two arguments give the action and a key for the outbox row. With its own key the
    // settlement does not overwrite the creation still waiting under ord_1_1.
    await(_repository->saveOrder(makeOrder(QStringLiteral("ord_1_1")), Json::parse(R"({"order_id":55})"),
                                 QStringLiteral("order_checkout"), QStringLiteral("settle_55_1709630000000")));

    EXPECT_EQ(outboxRow(QStringLiteral("ord_1_1"))->value("payload_json").toString(),
              QStringLiteral(R"({"coupon":{"code":"A"}})"));
    const auto settlement = outboxRow(QStringLiteral("settle_55_1709630000000"));
    ASSERT_TRUE(settlement);
    EXPECT_EQ(settlement->value("action_type").toString(), QStringLiteral("order_checkout"));
    // The coupon of the queued creation must not leak in: stored values are carried over only
    // between payloads of the same action.
    EXPECT_EQ(settlement->value("payload_json").toString(), QStringLiteral(R"({"order_id":55})"));
}

TEST_F(LocalOrderRepositoryTest, PinsInAQueuedPayloadAreSealedAtRest)
{
    // One PIN sits at the top level and one inside the customer, so sealing has to reach nested
    // objects.
    await(_repository->saveOrder(makeOrder(QStringLiteral("ord_1_1")),
                                 Json::parse(R"({"pin":"4321","customer":{"manager_pin":"987654"}})")));

    const QString stored = outboxRow(QStringLiteral("ord_1_1"))->value("payload_json").toString();
    EXPECT_FALSE(stored.contains(QStringLiteral("4321")));
    EXPECT_FALSE(stored.contains(QStringLiteral("987654")));
    // Unsealing must give back the whole payload, which proves that the digits were sealed and not
    // removed.
    EXPECT_EQ(_sealer->unsealPins(Json::parse(stored.toStdString())),
              Json::parse(R"({"pin":"4321","customer":{"manager_pin":"987654"}})"));
}

TEST_F(LocalOrderRepositoryTest, AFailedOutboxWriteStoresNeitherTheOrderNorItsRow)
{
    // The trigger makes SQLite reject the outbox insert, so the save fails partway. Both writes
    // have to share one transaction; otherwise an order could remain that nothing would ever send.
    exec(QStringLiteral(
        "CREATE TRIGGER refuse_outbox BEFORE INSERT ON pos_outbox BEGIN SELECT RAISE(ABORT, 'refused'); END"));

    EXPECT_THROW(await(_repository->saveOrder(makeOrder(QStringLiteral("ord_1_1")), Json::object())), DatabaseError);

    EXPECT_FALSE(orderRow(QStringLiteral("ord_1_1")));
    EXPECT_FALSE(outboxRow(QStringLiteral("ord_1_1")));
}

// Both refusals must come before anything is written, which the empty table confirms.
TEST_F(LocalOrderRepositoryTest, RefusesAnOrderWithoutClientKeyOrAPayloadThatIsNoObject)
{
    EXPECT_THROW(await(_repository->saveOrder(makeOrder(QString()), Json::object())), std::invalid_argument);
    EXPECT_THROW(await(_repository->saveOrder(makeOrder(QStringLiteral("ord_1_1")), Json::array())),
                 std::invalid_argument);
    EXPECT_TRUE(rows(QStringLiteral("SELECT * FROM local_orders")).isEmpty());
}

TEST_F(LocalOrderRepositoryTest, UndoingANewSaleRemovesTheOrderAndCancelsItsOutboxRow)
{
    // The returned SavedOrder is the receipt that undoSaveOrder() needs, so a caller has to keep
    // it until the sale is certain.
    const SavedOrder saved = await(_repository->saveOrder(makeOrder(QStringLiteral("ord_1_1")), Json::object()));

    await(_repository->undoSaveOrder(saved));

    EXPECT_FALSE(orderRow(QStringLiteral("ord_1_1")));
    // The outbox row is kept and marked canceled, while the order itself is deleted.
    EXPECT_EQ(outboxRow(QStringLiteral("ord_1_1"))->value("status").toString(), QStringLiteral("canceled"));
}

// Undo has to bring back what the second save replaced, not merely delete the new rows.
TEST_F(LocalOrderRepositoryTest, UndoingAResaveRestoresTheReplacedOrderAndOutboxRowExactly)
{
    LocalOrderModel before = makeOrder(QStringLiteral("ord_1_1"));
    before.paymentStatus = QStringLiteral("unpaid");
    await(_repository->saveOrder(before, Json::parse(R"({"cart":[1]})")));
    // Puts the queued row into a used state, so a restored row differs visibly from a freshly
    // queued one.
    exec(QStringLiteral("UPDATE pos_outbox SET status = 'failed', retry_count = 2, error_message = 'HTTP 503'"));
    // Whole rows are captured, so the comparisons at the end cover the id and the times as well as
    // the payload.
    const SqlRow orderBefore = *orderRow(QStringLiteral("ord_1_1"));
    const SqlRow outboxBefore = *outboxRow(QStringLiteral("ord_1_1"));

    const SavedOrder saved =
        await(_repository->saveOrder(makeOrder(QStringLiteral("ord_1_1")), Json::parse(R"({"cart":[1,2]})")));
    await(_repository->undoSaveOrder(saved));

    EXPECT_EQ(*orderRow(QStringLiteral("ord_1_1")), orderBefore);
    EXPECT_EQ(*outboxRow(QStringLiteral("ord_1_1")), outboxBefore);
}

TEST_F(LocalOrderRepositoryTest, UndoLeavesAnOutboxRowThatWasRewrittenSince)
{
    // This receipt is out of date by the time it is used, because the next save rewrites the same
    // outbox row.
    const SavedOrder saved = await(_repository->saveOrder(makeOrder(QStringLiteral("ord_1_1")), Json::object()));
    await(_repository->saveOrder(makeOrder(QStringLiteral("ord_1_1")), Json::parse(R"({"cart":[3]})")));

    await(_repository->undoSaveOrder(saved));

    // Cancelling here would drop the newer payload, so undo must leave a row alone that is no
    // longer the one it queued.
    EXPECT_EQ(outboxRow(QStringLiteral("ord_1_1"))->value("status").toString(), QStringLiteral("pending"));
    EXPECT_EQ(outboxRow(QStringLiteral("ord_1_1"))->value("payload_json").toString(),
              QStringLiteral(R"({"cart":[3]})"));
}

// --- synced marks, lines and statuses -----------------------------------------

TEST_F(LocalOrderRepositoryTest, MarkingSyncedStoresTheServerIdAndDropsTheServersTwinOfTheOrder)
{
    store(makeOrder(QStringLiteral("ord_1_1")));
    // The twin is the same sale under a second key, recognised by its server id 55. Keeping both
    // rows would show the order twice.
    LocalOrderModel twin = makeOrder(QStringLiteral("srv_55"));
    twin.serverOrderId = 55;
    store(twin);
    // Moves the clock by one minute, so the updated_at expected below can only come from this
    // call.
    _clock.advanceMs(60'000);

    await(_repository->markOrderSynced(QStringLiteral("ord_1_1"), 55));

    const auto own = orderRow(QStringLiteral("ord_1_1"));
    EXPECT_EQ(own->value("server_order_id").toLongLong(), 55);
    EXPECT_EQ(own->value("sync_status").toString(), QStringLiteral("synced"));
    EXPECT_EQ(own->value("updated_at").toString(), QStringLiteral("2024-03-05T10:01:00.000"));
    EXPECT_FALSE(orderRow(QStringLiteral("srv_55")));
}

TEST_F(LocalOrderRepositoryTest, MarkingTheTwinItselfOrAnUnknownKeyDeletesNothing)
{
    LocalOrderModel twin = makeOrder(QStringLiteral("srv_55"));
    twin.serverOrderId = 55;
    store(twin);

    // The row being marked carries server id 55 itself, so the removal of twins has to exclude it.
    await(_repository->markOrderSynced(QStringLiteral("srv_55"), 55));
    // No row has this key, so nothing takes over number 55. Deleting the twin now would lose the
    // only copy of the order.
    await(_repository->markOrderSynced(QStringLiteral("ord_unknown"), 55));

    ASSERT_TRUE(orderRow(QStringLiteral("srv_55")));
    EXPECT_EQ(orderRow(QStringLiteral("srv_55"))->value("sync_status").toString(), QStringLiteral("synced"));
}

struct LineIdCase {
    const char* name;
    const char* lines;
    const char* serverLines;
    const char* expectedLines;
};

class ServerLineIds : public test::LocalOrderFixture, public ::testing::WithParamInterface<LineIdCase> { };

// The answer's line ids are written into the stored lines in two ways: by line_index where it is
// given, otherwise by the first unused entry with the same menu id.
TEST_P(ServerLineIds, EachServerLineIdGoesToOneLineByPositionThenByMenuId)
{
    LocalOrderModel order = makeOrder(QStringLiteral("ord_1_1"));
    order.itemsJson = QString::fromUtf8(GetParam().lines);
    store(order);

    await(_repository->markOrderSynced(QStringLiteral("ord_1_1"), 55, Json::parse(GetParam().serverLines)));

    // Compares the stored text, so a new order_menu_id is expected after the keys the line already
    // had.
    EXPECT_EQ(orderRow(QStringLiteral("ord_1_1"))->value("items_json").toString(),
              QString::fromUtf8(GetParam().expectedLines));
}

// Two lines with menu id 7 take 901 and 903 in turn, because an entry serves one line. An entry
// claimed through line_index 0 is spent, so the second line of that menu gets nothing. In the last
// case "note" counts as position 0, which makes line_index 2 the third element; the text "9"
// matches the number 9, "77" is stored as a number, and an entry without an id writes null.
INSTANTIATE_TEST_SUITE_P(
    LocalOrderRepository, ServerLineIds,
    ::testing::Values(LineIdCase{"ByPositionOnly", R"([{"menu_id":7},{"menu_id":8}])",
                                 R"([{"line_index":1,"order_menu_id":902}])",
                                 R"([{"menu_id":7},{"menu_id":8,"order_menu_id":902}])"},
                      LineIdCase{"SameMenuIdTwice", R"([{"menu_id":7},{"menu_id":7}])",
                                 R"([{"menu_id":7,"order_menu_id":901},{"menu_id":7,"order_menu_id":903}])",
                                 R"([{"menu_id":7,"order_menu_id":901},{"menu_id":7,"order_menu_id":903}])"},
                      LineIdCase{"EntryUsedByPositionIsNotReused", R"([{"menu_id":7},{"menu_id":7}])",
                                 R"([{"line_index":0,"menu_id":7,"order_menu_id":901}])",
                                 R"([{"menu_id":7,"order_menu_id":901},{"menu_id":7}])"},
                      LineIdCase{"IdStandsInForMenuIdAndOtherElementsKeepPositions",
                                 R"(["note",{"id":"9"},{"menu_id":5}])",
                                 R"([{"menu_id":9,"order_menu_id":"77"},{"line_index":2}])",
                                 R"(["note",{"id":"9","order_menu_id":77},{"menu_id":5,"order_menu_id":null}])"}),
    [](const auto& testCase) { return testCase.param.name; });

// A batch's lines are read while it is on its way; lines changed meanwhile
// (a round fired on the order) are read again, so none is lost.
TEST_F(LocalOrderRepositoryTest, ABatchAnswerGivesServerLineIdsToTheLinesStoredWhenItArrives)
{
    for (const char* key : {"ord_kept", "ord_changed"}) {
        LocalOrderModel order = makeOrder(QString::fromUtf8(key));
        order.itemsJson = QStringLiteral(R"([{"menu_id":7}])");
        store(order);
    }
    // Keys without a stored order are left out of the result, so ord_none does not appear and two
    // keys remain.
    const StoredLinesByKey read = await(_repository->readStoredLines(
        {QStringLiteral("ord_kept"), QStringLiteral("ord_changed"), QStringLiteral("ord_none")}));
    // Stands in for a round fired after the lines were read: the stored order now has a second
    // line that the earlier read does not know.
    exec(
        QStringLiteral(R"(UPDATE local_orders SET items_json = '[{"menu_id":7},{"menu_id":8}]' WHERE client_uuid = ?)"),
        {QStringLiteral("ord_changed")});
    const Json serverLines =
        Json::parse(R"([{"line_index":0,"order_menu_id":901},{"line_index":1,"order_menu_id":902}])");

    // Each outcome names the order, its new sync state, the server id and the server's lines; the
    // earlier read is passed along for comparison.
    await(_repository->applyBatchOutcomes(
        {{QStringLiteral("ord_kept"), QStringLiteral("synced"), {}, 55, serverLines},
         {QStringLiteral("ord_changed"), QStringLiteral("synced"), {}, 56, serverLines}},
        read));

    EXPECT_EQ(read.keys().size(), 2);
    EXPECT_EQ(orderRow(QStringLiteral("ord_kept"))->value("items_json").toString(),
              QStringLiteral(R"([{"menu_id":7,"order_menu_id":901}])"));
    // Working from the outdated read would have dropped menu 8. Both ids arriving shows that the
    // current lines were used.
    const auto changed = orderRow(QStringLiteral("ord_changed"));
    EXPECT_EQ(changed->value("items_json").toString(),
              QStringLiteral(R"([{"menu_id":7,"order_menu_id":901},{"menu_id":8,"order_menu_id":902}])"));
    EXPECT_EQ(changed->value("server_order_id").toLongLong(), 56);
    EXPECT_EQ(changed->value("sync_status").toString(), QStringLiteral("synced"));
}

TEST_F(LocalOrderRepositoryTest, UnreadableLinesStayAsTheyAreWhileTheOrderIsStillMarkedSynced)
{
    LocalOrderModel order = makeOrder(QStringLiteral("ord_1_1"));
    // Valid JSON but no list, so there are no positions to give ids to. Failing here would leave
    // an order unsynced that the server already has.
    order.itemsJson = QStringLiteral(R"({"not":"a list"})");
    store(order);

    await(_repository->markOrderSynced(QStringLiteral("ord_1_1"), 55,
                                       Json::parse(R"([{"line_index":0,"order_menu_id":1}])")));

    const auto row = orderRow(QStringLiteral("ord_1_1"));
    EXPECT_EQ(row->value("items_json").toString(), QStringLiteral(R"({"not":"a list"})"));
    EXPECT_EQ(row->value("sync_status").toString(), QStringLiteral("synced"));
}

// One call reaches rows in two ways, by client key and by server id, and notes the server id on
// the row found by key.
TEST_F(LocalOrderRepositoryTest, FetchedLinesReachTheOrderAndItsServerTwinButNoUnnumberedRow)
{
    store(makeOrder(QStringLiteral("ord_1_1")));
    LocalOrderModel twin = makeOrder(QStringLiteral("srv_55"));
    twin.serverOrderId = 55;
    store(twin);
    // A stored server id of 0 means no number. It is set up so that a plain comparison with the 0
    // passed later would match it.
    LocalOrderModel zero = makeOrder(QStringLiteral("ord_zero"));
    zero.serverOrderId = 0;
    store(zero);
    OrderItemDetail line;
    line.id = Json(7);
    line.name = QStringLiteral("Tea");
    const QString expected = QString::fromStdString(Json::array({line.toJson()}).dump());

    await(_repository->updateOrderItems({line}, QStringLiteral("ord_1_1"), 55));
    EXPECT_EQ(orderRow(QStringLiteral("ord_1_1"))->value("items_json").toString(), expected);
    EXPECT_EQ(orderRow(QStringLiteral("ord_1_1"))->value("server_order_id").toLongLong(), 55);
    EXPECT_EQ(orderRow(QStringLiteral("srv_55"))->value("items_json").toString(), expected);

    // There is no row named ord_other, so the only possible target would be ord_zero, and it must
    // stay untouched.
    await(_repository->updateOrderItems({line}, QStringLiteral("ord_other"), 0));
    EXPECT_NE(orderRow(QStringLiteral("ord_zero"))->value("items_json").toString(), expected);
}

// The payment status comes before the order status in the arguments. An order status or lines left
// out keep their stored values, so order_status is still completed after the first call.
TEST_F(LocalOrderRepositoryTest, StatusUpdatesWriteOnlyWhatIsGiven)
{
    store(makeOrder(QStringLiteral("ord_1_1")));
    _clock.advanceMs(1000);

    await(_repository->updateOrderStatus(QStringLiteral("ord_1_1"), QStringLiteral("partially_refunded")));
    auto row = orderRow(QStringLiteral("ord_1_1"));
    EXPECT_EQ(row->value("payment_status").toString(), QStringLiteral("partially_refunded"));
    EXPECT_EQ(row->value("order_status").toString(), QStringLiteral("completed"));
    EXPECT_EQ(row->value("updated_at").toString(), QStringLiteral("2024-03-05T10:00:01.000"));

    await(_repository->updateOrderStatus(QStringLiteral("ord_1_1"), QStringLiteral("voided"),
                                         QStringLiteral("canceled"), QStringLiteral("[]")));
    row = orderRow(QStringLiteral("ord_1_1"));
    EXPECT_EQ(row->value("order_status").toString(), QStringLiteral("canceled"));
    EXPECT_EQ(row->value("payment_status").toString(), QStringLiteral("voided"));
    EXPECT_EQ(row->value("items_json").toString(), QStringLiteral("[]"));
}

// --- look-ups and the local list --------------------------------------------

TEST_F(LocalOrderRepositoryTest, LooksUpByClientKeyThenByDigitsAsServerId)
{
    LocalOrderModel numbered = makeOrder(QStringLiteral("ord_1_1"));
    numbered.serverOrderId = 55;
    store(numbered);
    store(makeOrder(QStringLiteral("77")));

    // No client key is "55", so its digits are tried as a server id. A client key made only of
    // digits, such as "77", is still found as a key.
    EXPECT_EQ(await(_repository->getOrderByKey(QStringLiteral("55")))->clientUuid, QStringLiteral("ord_1_1"));
    EXPECT_EQ(await(_repository->getOrderByKey(QStringLiteral("77")))->clientUuid, QStringLiteral("77"));
    EXPECT_FALSE(await(_repository->getOrderByKey(QStringLiteral("ord_none"))));
    EXPECT_FALSE(await(_repository->getOrderByKey(QString())));
    // The look-up by client key alone does not fall back to server ids, so the same text finds
    // nothing here.
    EXPECT_FALSE(await(_repository->getOrderByClientUuid(QStringLiteral("55"))));
    EXPECT_EQ(await(_repository->getOrderByServerId(55))->clientUuid, QStringLiteral("ord_1_1"));
    EXPECT_FALSE(await(_repository->getOrderByServerId(56)));
}

// Keeps the order of the list, so comparing the keys checks sorting as well as membership.
QStringList keysOf(const QList<LocalOrderModel>& orders)
{
    QStringList keys;
    for (const LocalOrderModel& order : orders) {
        keys.append(order.clientUuid);
    }
    return keys;
}

// This terminal's shift: row key 3, server id 57, opened at 09:00.
class ShiftOrders : public test::LocalOrderFixture {
protected:
    // The base SetUp() has to run first because add() stores its rows through the fixture. The
    // times are spread out so that the newest-first order of the expected lists is unambiguous.
    void SetUp() override
    {
        test::LocalOrderFixture::SetUp();
        // As builds before the two keys stored them: `shift_id` alone.
        add(QStringLiteral("by_row_key"), QStringLiteral("09:10"), {.named = 3});
        // A lone shift_id may hold either kind of number, so it is matched against the row key 3
        // and the server id 57 alike.
        add(QStringLiteral("by_server_id"), QStringLiteral("09:20"), {.named = 57});
        add(QStringLiteral("no_shift_since_start"), QStringLiteral("09:30"), {});
        add(QStringLiteral("no_shift_before_start"), QStringLiteral("08:30"), {});
        add(QStringLiteral("other_shift"), QStringLiteral("09:40"), {.named = 4});
        // Each key in its own column: the row key wins.
        add(QStringLiteral("taken_here"), QStringLiteral("09:11"), {.rowKey = 3});
        add(QStringLiteral("taken_here_filed_elsewhere"), QStringLiteral("09:12"), {.rowKey = 3, .serverId = 99});
        // Carries the server id of this shift but the row key of another, and must stay out of the
        // list.
        add(QStringLiteral("taken_by_another_shift_here"), QStringLiteral("09:13"), {.rowKey = 4, .serverId = 57});
        add(QStringLiteral("sold_elsewhere_in_this_shift"), QStringLiteral("09:14"), {.serverId = 57});
        // Its server id 3 merely equals this shift's row key. The columns must not be compared
        // crosswise, or a foreign sale would slip in.
        add(QStringLiteral("sold_elsewhere_numbered_as_row_key"), QStringLiteral("09:15"), {.serverId = 3});
    }

    // The defaults let each call name just the keys it needs and leave the others null.
    struct Keys {
        std::optional<qint64> named = std::nullopt;
        std::optional<qint64> rowKey = std::nullopt;
        std::optional<qint64> serverId = std::nullopt;
    };

    void add(const QString& key, const QString& time, const Keys& keys)
    {
        LocalOrderModel order = makeOrder(key, QStringLiteral("2024-03-05T%1:00.000").arg(time));
        order.shiftId = keys.named;
        order.localShiftId = keys.rowKey;
        order.serverShiftId = keys.serverId;
        store(order);
    }
};

TEST_F(ShiftOrders, AShiftsListHoldsWhatItTookAndWhatTheBackEndFiledUnderItAndUntaggedOrdersSinceItOpened)
{
    const QString start = QStringLiteral("2024-03-05T09:00:00.000");
    // Listed from 09:20 down to 09:10, the order in which the repository returns them.
    const QStringList own{"by_server_id", "sold_elsewhere_in_this_shift", "taken_here_filed_elsewhere", "taken_here",
                          "by_row_key"};
    // With a start time, the untagged order of 09:30 joins the list; the one of 08:30 is too
    // early.
    EXPECT_EQ(keysOf(await(_repository->getOrders(start, {3, 57}))), QStringList({"no_shift_since_start"}) + own);
    // Without a start time there is no way to place untagged orders, so none are included. An
    // empty text in the next call is treated the same way.
    EXPECT_EQ(keysOf(await(_repository->getOrders(std::nullopt, {3, 57}))), own);
    EXPECT_EQ(keysOf(await(_repository->getOrders(QString(), {std::nullopt, 57}))),
              (QStringList{"by_server_id", "sold_elsewhere_in_this_shift"}));
    // Without shift keys the start time does not filter: all ten rows come back, including the one
    // from 08:30.
    EXPECT_EQ(keysOf(await(_repository->getOrders(start))).size(), 10);
}

// When two rows share a server id, the terminal's own row is listed even though the twin is newer.
// It keeps its own time, so ord_1_1 of 09:00 comes after srv_56 of 09:10, which has no counterpart
// and stays.
TEST_F(LocalOrderRepositoryTest, ListsEachServerOrderOnceAsTheTerminalsOwnRow)
{
    LocalOrderModel own = makeOrder(QStringLiteral("ord_1_1"), QStringLiteral("2024-03-05T09:00:00.000"));
    own.serverOrderId = 55;
    store(own);
    LocalOrderModel twin = makeOrder(QStringLiteral("srv_55"), QStringLiteral("2024-03-05T09:30:00.000"));
    twin.serverOrderId = 55;
    store(twin);
    store(makeOrder(QStringLiteral("srv_56"), QStringLiteral("2024-03-05T09:10:00.000")));

    EXPECT_EQ(keysOf(await(_repository->getOrders())), (QStringList{"srv_56", "ord_1_1"}));
}

TEST_F(LocalOrderRepositoryTest, ListsAtMostTheHundredNewestOrders)
{
    // The orders are one second apart, so ord_104 is the newest and the cut falls at a known
    // place: ord_5 is the hundredth, and ord_0 to ord_4 drop out.
    const QDateTime first(QDate(2024, 3, 5), QTime(8, 0));
    for (int i = 0; i < 105; ++i) {
        store(makeOrder(QStringLiteral("ord_%1").arg(i), first.addSecs(i).toString(Qt::ISODateWithMs)));
    }

    const QList<LocalOrderModel> orders = await(_repository->getOrders());

    ASSERT_EQ(orders.size(), 100);
    EXPECT_EQ(orders.first().clientUuid, QStringLiteral("ord_104"));
    EXPECT_EQ(orders.last().clientUuid, QStringLiteral("ord_5"));
}

} // namespace
