/*
 * Checks the planning rules that decide which queued rows a sync pass may send, and in what order.
 * Rows are built in memory and handed straight to the OutboxDrainPlan functions, and most results
 * are reduced to row ids, so an expectation shows both the choice and the order. The cases follow
 * a pass from the inside out: the back-off of a single row, the split of a queue into epochs by
 * shift, the tiers within an epoch, and the rows held behind an opening or ended with their
 * parent. Time is passed in as an argument, counted from one fixed moment, so no test has to wait
 * for a back-off to run out.
 */
#include "pos/services/outbox_drain_plan.h"

#include "support/qstring_printer.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Every attempt time, hold and "now" in these tests is an offset from this moment, so a wait is
// exact to the second and the result does not depend on when the tests run.
const QDateTime planTime = QDateTime(QDate(2025, 3, 9), QTime(12, 0));

// The status follows from the retry count: a row with no failures is pending, one with any is
// failed. A test that needs another status sets it afterwards, as the opening test does.
OutboxItem row(qint64 id, const QString& actionType, int retryCount = 0,
               std::optional<QDateTime> lastAttemptAt = std::nullopt)
{
    OutboxItem item;
    item.id = id;
    // The id makes the key unique even among rows of one type: row 3 of type cash_drop becomes
    // "cash_drop_3". The holds test relies on this, since it looks rows up by key.
    item.clientUuid = QStringLiteral("%1_%2").arg(actionType).arg(id);
    item.actionType = actionType;
    item.status = retryCount > 0 ? QStringLiteral("failed") : QStringLiteral("pending");
    item.retryCount = retryCount;
    item.lastAttemptAt = lastAttemptAt;
    return item;
}

// Keeps the order of the rows, so comparing the ids also checks the order of sending.
QList<qint64> idsOf(const QList<OutboxItem>& rows)
{
    QList<qint64> ids;
    for (const OutboxItem& item : rows) {
        ids.append(item.id);
    }
    return ids;
}

// One row's failures and the age of its last attempt, with the answer expected from the gate.
struct GateCase {
    // Becomes part of the test's name, so it must be unique within its suite and hold only
    // letters, digits and underscores.
    const char* name;
    int retryCount;
    // Left empty for a row that carries no attempt time; such a row is eligible even after three
    // failures, as there is nothing to count the wait from.
    std::optional<qint64> secondsSinceAttempt;
    bool isEligible;
};

// GoogleTest finds this by the argument's type, so it has to stay in the same namespace as the
// struct. Without it a failing case would be printed as raw bytes instead of its name.
void PrintTo(const GateCase& gateCase, std::ostream* out)
{
    *out << gateCase.name;
}

class RetryGate : public ::testing::TestWithParam<GateCase> { };

TEST_P(RetryGate, WaitsForTheBackOffOfTheRetryCount)
{
    const GateCase& gate = GetParam();
    // The age is subtracted from the plan time: 4 seconds gives an attempt at 11:59:56, which
    // after one failure is still held at 12:00:00.
    const std::optional<QDateTime> lastAttemptAt = gate.secondsSinceAttempt
        ? std::optional<QDateTime>(planTime.addSecs(-*gate.secondsSinceAttempt))
        : std::nullopt;

    EXPECT_EQ(OutboxDrainPlan::isEligibleForRetry(row(1, QStringLiteral("cash_drop"), gate.retryCount, lastAttemptAt),
                                                  planTime),
              gate.isEligible);
}

// The wait is strictly passed: at exactly 4 s a first failure still waits.
// From the fifth failure on the wait stays 60 s, however often a row failed.
INSTANTIATE_TEST_SUITE_P(
    BackOff, RetryGate,
    ::testing::Values(GateCase{"never_failed", 0, 0, true}, GateCase{"never_stamped", 3, std::nullopt, true},
                      GateCase{"first_failure_at_4s", 1, 4, false}, GateCase{"first_failure_after_4s", 1, 5, true},
                      GateCase{"third_failure_at_15s", 3, 15, false}, GateCase{"third_failure_at_17s", 3, 17, true},
                      GateCase{"fourth_failure_at_31s", 4, 31, false}, GateCase{"fourth_failure_at_33s", 4, 33, true},
                      GateCase{"fifth_failure_at_59s", 5, 59, false}, GateCase{"fifth_failure_at_61s", 5, 61, true},
                      GateCase{"tenth_failure_at_61s", 10, 61, true},
                      GateCase{"fortieth_failure_at_59s", 40, 59, false},
                      GateCase{"fortieth_failure_at_61s", 40, 61, true}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A queued row and the shift its payload names, by key ("A") and by local
// row id, either or both left out.
struct Queued {
    QString actionType;
    // The defaults let a case write just {"shift_open"} for a row that names no shift.
    QString shiftUuid = {};
    std::optional<qint64> localShiftId = std::nullopt;
};

struct EpochCase {
    const char* name;
    QList<Queued> rows; // ids 1, 2, ... in this order
    // The ids of each epoch, with the epochs in the order they are returned; both orders are
    // compared.
    QList<QList<qint64>> epochs;
};

void PrintTo(const EpochCase& epochCase, std::ostream* out)
{
    *out << epochCase.name;
}

class ShiftEpochs : public ::testing::TestWithParam<EpochCase> { };

// Builds the queue from the short form, splits it and compares the ids epoch by epoch.
TEST_P(ShiftEpochs, KeepEachShiftsWorkTogetherAndItsCloseBeforeTheNextShift)
{
    QList<OutboxItem> rows;
    for (const Queued& queued : GetParam().rows) {
        // The list's size before the append gives ids from 1 upwards, which the expected epochs
        // refer to.
        OutboxItem item = row(rows.size() + 1, queued.actionType);
        // An unnamed shift leaves the key out of the payload altogether rather than storing an
        // empty one, so the split sees a row that names no shift.
        if (!queued.shiftUuid.isEmpty()) {
            item.payload["shift_uuid"] = queued.shiftUuid.toStdString();
        }
        if (queued.localShiftId) {
            item.payload["local_shift_id"] = *queued.localShiftId;
        }
        rows.append(item);
    }

    QList<QList<qint64>> epochs;
    for (const QList<OutboxItem>& epoch : OutboxDrainPlan::partitionIntoEpochs(rows)) {
        epochs.append(idsOf(epoch));
    }

    EXPECT_EQ(epochs, GetParam().epochs);
}

// Without named shifts, the position of openings and closings decides. A single opening with no
// closing before it does not cut off earlier work, but with two openings the work before the first
// is an epoch of its own. A named shift outweighs position: sale 4 of shift A, queued after A's
// handover and a sale of B, goes back to A's epoch, giving {1, 2, 4, 5} and {3, 6}. Either name is
// enough: a close that carries only local id 3 still draws in a later cash drop with key "A" and
// local id 3.
INSTANTIATE_TEST_SUITE_P(
    Queues, ShiftEpochs,
    ::testing::Values(EpochCase{"empty", {}, {}},
                      EpochCase{"one_shift_is_one_epoch",
                                {{"shift_open"}, {"order_create"}, {"cash_drop"}, {"shift_close"}},
                                {{1, 2, 3, 4}}},
                      EpochCase{"one_opening_and_no_close_before_later_work",
                                {{"order_create"}, {"shift_open"}, {"order_create"}, {"cash_drop"}},
                                {{1, 2, 3, 4}}},
                      EpochCase{"two_shifts",
                                {{"shift_open"}, {"order_create"}, {"shift_close"}, {"shift_open"}, {"cash_drop"}},
                                {{1, 2, 3}, {4, 5}}},
                      EpochCase{"work_before_the_first_opening",
                                {{"order_create"}, {"shift_open"}, {"order_create"}, {"shift_open"}, {"order_create"}},
                                {{1}, {2, 3}, {4, 5}}},
                      EpochCase{"a_closing_before_the_first_opening",
                                {{"cash_drop"},
                                 {"shift_handover"},
                                 {"order_create"},
                                 {"shift_open"},
                                 {"shift_close_waste"},
                                 {"shift_open"}},
                                {{1, 2}, {3}, {4, 5}, {6}}},
                      EpochCase{"a_close_then_the_next_opening",
                                {{"order_create"}, {"shift_close"}, {"shift_open"}, {"order_create"}},
                                {{1, 2}, {3, 4}}},
                      EpochCase{"a_waste_close_then_the_next_opening",
                                {{"order_create"}, {"shift_close_waste"}, {"shift_open"}, {"order_create"}},
                                {{1, 2}, {3, 4}}},
                      EpochCase{"a_handover_then_the_incoming_shifts_sale",
                                {{"order_create", "A"}, {"shift_handover", "A"}, {"order_create", "B"}},
                                {{1, 2}, {3}}},
                      EpochCase{"work_of_the_departing_shift_queued_after_its_handover",
                                {{"order_create", "A"},
                                 {"shift_handover", "A"},
                                 {"order_create", "B"},
                                 {"order_create", "A"},
                                 {"cash_drop", "A"},
                                 {"shift_close", "B"}},
                                {{1, 2, 4, 5}, {3, 6}}},
                      EpochCase{
                          "work_of_a_closed_shift_named_by_its_row_alone",
                          {{"shift_close", {}, 3}, {"shift_open"}, {"order_create", "B", 4}, {"cash_drop", "A", 3}},
                          {{1, 4}, {2, 3}}},
                      EpochCase{"work_of_the_closed_shift_after_its_close",
                                {{"shift_open", "A"}, {"order_create", "A"}, {"shift_close", "A"}, {"cash_drop", "A"}},
                                {{1, 2, 3, 4}}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Within a tier the type can outrank the queue: customer_create (4) goes before customer_update
// (1), and shift_close_waste (6) before shift_handover (2).
TEST(OutboxTiers, EachTierTakesItsTypesInItsOrderAndLeavesOthersOut)
{
    const QList<OutboxItem> epoch{
        row(1, QStringLiteral("customer_update")),
        row(2, QStringLiteral("shift_handover")),
        row(3, QStringLiteral("order_create")),
        row(4, QStringLiteral("customer_create")),
        row(5, QStringLiteral("cash_drop")),
        row(6, QStringLiteral("shift_close_waste")),
        row(7, QStringLiteral("menu_toggle_86")),
        row(8, QStringLiteral("shift_open")),
        row(9, QStringLiteral("order_void")),
        row(10, QStringLiteral("shift_close")),
        row(11, QStringLiteral("order_refund"), 2, planTime.addSecs(-5)), // still waiting out its second failure
    };

    // Taking a tier shortens the list it is given, so the loop works on a copy and the full epoch
    // remains for the checks on later tiers. Row 11 ends up in neither result: its tier removes it
    // from the list, but the retry gate keeps it from being sent.
    QList<OutboxItem> left = epoch;
    QList<QList<qint64>> tiers;
    for (int tier = OutboxDrainPlan::firstTier; tier <= OutboxDrainPlan::lastTier; ++tier) {
        tiers.append(idsOf(OutboxDrainPlan::takeTierRows(left, tier, planTime)));
    }

    EXPECT_EQ(tiers, (QList<QList<qint64>>{{8}, {4, 1}, {3}, {5, 9}, {6, 2, 10}}));
    EXPECT_EQ(idsOf(left), (QList<qint64>{7})); // work of no tier
    EXPECT_TRUE(OutboxDrainPlan::hasRowsAfterTier(epoch, 3));
    EXPECT_TRUE(OutboxDrainPlan::hasRowsAfterTier(epoch, 4));
    EXPECT_FALSE(OutboxDrainPlan::hasRowsAfterTier(epoch, 5));
}

// Work of a later tier counts even while the retry gate holds it back; work
// of no tier does not.
TEST(OutboxTiers, LaterWorkIsSeenGatedOrNot)
{
    // Only the order_void belongs to a tier after 3, so cutting the list to its first two rows
    // turns the answer to false.
    const QList<OutboxItem> waiting{row(1, QStringLiteral("order_create")), row(2, QStringLiteral("menu_toggle_86")),
                                    row(3, QStringLiteral("order_void"), 2, planTime.addSecs(-5))};

    EXPECT_TRUE(OutboxDrainPlan::hasRowsAfterTier(waiting, 3));
    EXPECT_FALSE(OutboxDrainPlan::hasRowsAfterTier(waiting.first(2), 3));
    EXPECT_FALSE(OutboxDrainPlan::hasRowsAfterTier({}, 1));
}

// A row the back end asked to wait holds the rows its tier sends after it,
// even while the retry gate itself keeps it back; other tiers go on.
TEST(OutboxTiers, AHeldRowHoldsTheRowsBehindItInItsTier)
{
    const QList<OutboxItem> epoch{
        row(1, QStringLiteral("cash_drop")),
        row(2, QStringLiteral("order_void"), 1, planTime.addSecs(-2)), // held, and within its 4 s wait
        row(3, QStringLiteral("cash_drop")),
        row(4, QStringLiteral("order_create")),
        row(5, QStringLiteral("order_refund")),
    };
    // Holds are keyed by the row's client key and give the time at which they end. The one on the
    // order_create ended a second ago, so tier 3 still sends row 4.
    const QHash<QString, QDateTime> holds{{epoch[1].clientUuid, planTime.addSecs(90)},
                                          {epoch[3].clientUuid, planTime.addSecs(-1)}}; // over

    // Each call starts from a fresh copy, because taking a tier removes rows from the list.
    const auto sent = [&epoch, &holds](int tier, const QDateTime& now) {
        QList<OutboxItem> left = epoch;
        return idsOf(OutboxDrainPlan::takeTierRows(left, tier, now, holds));
    };
    EXPECT_EQ(sent(4, planTime), (QList<qint64>{1}));
    EXPECT_EQ(sent(3, planTime), (QList<qint64>{4}));
    // After 91 seconds both the 90 second hold and the 4 second back-off have passed, so the whole
    // tier goes in queue order.
    EXPECT_EQ(sent(4, planTime.addSecs(91)), (QList<qint64>{1, 2, 3, 5}));
}

// The status of a shift's opening and the ids that may still go in the same pass.
struct OpeningCase {
    const char* name;
    QString openingStatus;
    QList<qint64> sent;
};

void PrintTo(const OpeningCase& openingCase, std::ostream* out)
{
    *out << openingCase.name;
}

class OpeningStillToBeSent : public ::testing::TestWithParam<OpeningCase> { };

// Customers go whatever the opening does, and so does work of another shift
// queued before it; work of its shift, even queued before it and named by its
// local row alone, and all work queued after it wait while it does.
TEST_P(OpeningStillToBeSent, HoldsBackItsShiftsWorkAndAllQueuedAfterIt)
{
    const auto named = [](OutboxItem item, const char* shiftUuid, std::optional<qint64> localShiftId) {
        if (shiftUuid != nullptr) {
            item.payload["shift_uuid"] = shiftUuid;
        }
        if (localShiftId) {
            item.payload["local_shift_id"] = *localShiftId;
        }
        return item;
    };
    // The opening is passed on its own and is not in the epoch. Its id 3 places it in the queue
    // between rows 2 and 4, and its client key is what the work of its shift carries as
    // shift_uuid.
    OutboxItem opening = row(3, QStringLiteral("shift_open"));
    opening.clientUuid = QStringLiteral("shift_b");
    opening.status = GetParam().openingStatus;
    // Row 2 is queued before the opening and has no key, so only local id 2 ties it to the shift.
    // Row 6 names no shift and is held just for being queued later, while row 4 is queued later
    // too but goes as customer work.
    QList<OutboxItem> epoch{
        named(row(1, QStringLiteral("order_create")), "shift_a", 1),
        named(row(2, QStringLiteral("cash_drop")), nullptr, 2),
        row(4, QStringLiteral("customer_update")),
        named(row(5, QStringLiteral("order_create")), "shift_b", 2),
        row(6, QStringLiteral("order_refund")),
        named(row(7, QStringLiteral("shift_close")), "shift_b", 2),
    };

    // Removes the held rows from the list in place; the last argument is the local row id of the
    // shift being opened. An opening that is synced or dead_letter removes nothing.
    OutboxDrainPlan::holdBackBehindOpening(epoch, opening, 2);

    EXPECT_EQ(idsOf(epoch), GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(Openings, OpeningStillToBeSent,
                         ::testing::Values(OpeningCase{"held_by_the_retry_gate", QStringLiteral("pending"), {1, 4}},
                                           OpeningCase{"failed", QStringLiteral("failed"), {1, 4}},
                                           OpeningCase{"sent", QStringLiteral("synced"), {1, 2, 4, 5, 6, 7}},
                                           OpeningCase{"given_up", QStringLiteral("dead_letter"), {1, 2, 4, 5, 6, 7}}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// A waiting row's action and the status of the order or shift it depends on; an empty ending means
// the row is kept waiting.
struct EndingCase {
    const char* name;
    OutboxDrainPlan::Parent parent;
    QString actionType;
    QString parentStatus;
    std::optional<OutboxDrainPlan::Ending> ending;
};

void PrintTo(const EndingCase& endingCase, std::ostream* out)
{
    *out << endingCase.name;
}

class LostParent : public ::testing::TestWithParam<EndingCase> { };

// A parent that may still be sent, or was sent and only its id is still to
// come, ends nothing: the row waits for it.
TEST_P(LostParent, EndsOnlyWorkWhoseParentWillNeverBeSent)
{
    const EndingCase& ending = GetParam();

    EXPECT_EQ(OutboxDrainPlan::endingFor(ending.parent, ending.actionType, ending.parentStatus), ending.ending);
}

using Parent = OutboxDrainPlan::Parent;
using Ending = OutboxDrainPlan::Ending;

// Failed, syncing, synced and pending parents all leave the row alone. Only the canceled order
// ends its settlement, which takes over the status "canceled".
INSTANTIATE_TEST_SUITE_P(
    Parents, LostParent,
    ::testing::Values(
        EndingCase{"refund_of_a_failed_order", Parent::order, "order_refund", "failed", std::nullopt},
        EndingCase{"round_of_an_order_on_its_way", Parent::order, "order_fire", "syncing", std::nullopt},
        EndingCase{"void_of_an_order_sent_without_its_id", Parent::order, "order_void", "synced", std::nullopt},
        EndingCase{"cash_drop_of_a_shift_still_to_open", Parent::shift, "cash_drop", "pending", std::nullopt},
        EndingCase{"settlement_of_a_withdrawn_order", Parent::order, "order_checkout", "canceled",
                   Ending{"canceled", std::nullopt}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
