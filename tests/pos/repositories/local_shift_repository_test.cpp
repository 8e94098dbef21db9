/*
 * Checks how a register keeps its shifts in the local database: opening, cash drops, drawer
 * changes, handover, closing and the X and Z reports. The fixture writes rows directly to set a
 * state, calls LocalShiftRepository on it and reads the shift, order and outbox tables back. A
 * recurring concern is the pair of ids a shift can have, its local row key and the id the back end
 * gave it, and which of the two an order, a record or a queued payload must carry. The clock
 * stands still, so stamps and generated keys can be predicted.
 */
#include "pos/repositories/local_shift_repository.h"

#include "core/config/terminal_config_service.h"
#include "core/storage/database_error.h"
#include "core/storage/in_memory_credential_store.h"
#include "core/storage/in_memory_preferences_backend.h"
#include "core/storage/local_database_service.h"
#include "core/storage/pin_sealer.h"
#include "core/storage/preferences_store.h"
#include "pos/repositories/local_order_repository.h"
#include "pos/repositories/refused_queue.h"
#include "support/await.h"
#include "support/failure_of.h"
#include "support/manual_clock.h"
#include "support/qstring_printer.h"
#include "support/temp_app_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

// The same moment as the fixture's clock, in the text form the tables hold. openedAtText lies an
// hour earlier and equals the default opening time of a ShiftRow; an order's default time, 09:30,
// falls between the two.
const QString nowText = QStringLiteral("2024-03-05T10:00:00.000");
const QString openedAtText = QStringLiteral("2024-03-05T09:00:00.000");

// The defaults describe an open shift with an untouched drawer of 5000, and a test names just the
// fields it is about. Designated initializers have to follow the declaration order, so moving a
// field can stop existing calls from compiling.
struct ShiftRow {
    const char* shiftUuid;
    std::optional<qint64> rowKey = std::nullopt; // assigned by the database when empty
    std::optional<qint64> serverShiftId = std::nullopt;
    double openingFloat = 5000;
    double currentCash = 5000;
    double paidIn = 0;
    double paidOut = 0;
    const char* status = "open";
    const char* openedAt = "2024-03-05T09:00:00.000";
    double tabSettlementsCash = 0;
    double cashRefundedForOtherShifts = 0;
};

// An order row in the shape the order store writes it. With neither of the
// two shift keys, as builds before them stored it: `shift_id` alone.
struct OrderRow {
    const char* clientUuid;
    const char* orderStatus = "completed";
    const char* paymentStatus = "paid";
    const char* paymentMethod = "cash";
    double totalAmount = 100;
    // Holds a row key in some tests and a back-end id in others, and the column itself does not
    // say which.
    std::optional<qint64> shiftId = std::nullopt;
    std::optional<qint64> serverOrderId = std::nullopt;
    // nullptr stores NULL, while "" stores an empty text; the waste test uses both.
    const char* notes = nullptr;
    // Half an hour after the default opening. The X report matches an order without a shift id by
    // this time, so a value before 09:00 takes such an order out of the default shift's report.
    const char* createdAt = "2024-03-05T09:30:00.000";
    std::optional<qint64> localShiftId = std::nullopt;
    std::optional<qint64> serverShiftId = std::nullopt;
    std::optional<qint64> otherTerminalId = std::nullopt; // as the merge keeps the terminal the back end names
};

// An open tab of terminal 2 as the order lists give it: its terminal, no
// shift. It is in none of this terminal's shifts.
const OrderRow terminalTwosTab{.clientUuid = "terminal 2's, listed without a shift",
                               .orderStatus = "in_kitchen",
                               .paymentStatus = "unpaid",
                               .totalAmount = 580,
                               .otherTerminalId = 2};

// An invalid QVariant is bound as SQL NULL, which for the id column makes SQLite assign a row key.
QVariant nullable(const std::optional<qint64>& value)
{
    return value ? QVariant(*value) : QVariant();
}

QVariant nullable(const char* text)
{
    return text != nullptr ? QVariant(QString::fromUtf8(text)) : QVariant();
}

Json parsed(const QVariant& text)
{
    return Json::parse(text.toString().toStdString());
}

// A fresh application folder with a real database file, a PIN sealer over an
// in-memory credential store, and a clock standing at 2024-03-05 10:00 local.
class LocalShiftRepositoryTest : public ::testing::Test {
protected:
    // The repository needs a finished sealer, and the sealer comes out of an awaited call, so
    // _shifts starts empty and is built here.
    void SetUp() override
    {
        _sealer = test::await(PinSealer::fromCredentialStore(_credentials));
        _shifts.emplace(_database, *_sealer, _clock);
    }

    QList<SqlRow> rows(const QString& sql, const QVariantList& values = {})
    {
        return test::await(
            _database.run(_database, [sql, values](Db& database) { return database.query(sql, values); }));
    }

    void exec(const QString& sql, const QVariantList& values = {})
    {
        test::await(_database.run(_database, [sql, values](Db& database) { database.exec(sql, values); }));
    }

    // The value list and the eleven placeholders have to stay in the same order. User 7, Bilal
    // Ahmed, and is_synced 0 are fixed in the statement; tests compare against that user and watch
    // for the flag to change.
    qint64 insertShift(const ShiftRow& row)
    {
        const QVariantList values = {nullable(row.rowKey),
                                     QString::fromUtf8(row.shiftUuid),
                                     nullable(row.serverShiftId),
                                     row.openingFloat,
                                     row.currentCash,
                                     row.paidIn,
                                     row.paidOut,
                                     QString::fromUtf8(row.openedAt),
                                     QString::fromUtf8(row.status),
                                     row.tabSettlementsCash,
                                     row.cashRefundedForOtherShifts};
        return test::await(_database.run(_database, [values](Db& database) {
            return database.insert(
                QStringLiteral("INSERT INTO local_shifts (id, shift_uuid, server_shift_id, user_id, user_name, "
                               "opening_float, current_cash, paid_in, paid_out, opened_at, status, "
                               "tab_settlements_cash, cash_refunded_for_other_shifts, is_synced) "
                               "VALUES (?, ?, ?, 7, 'Bilal Ahmed', ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
                values);
        }));
    }

    // The one total fills both subtotal and total_amount, and createdAt fills both time columns.
    // Tax and discount are 0 and the item list is empty, so the test that needs those figures
    // saves its orders through LocalOrderRepository instead.
    void insertOrder(const OrderRow& order)
    {
        exec(QStringLiteral("INSERT INTO local_orders (client_uuid, server_order_id, daily_seq, display_order_id, "
                            "order_type, order_status, payment_status, payment_method, subtotal, tax_amount, "
                            "discount_amount, total_amount, items_json, payments_json, kitchen_status, notes, "
                            "created_at, updated_at, sync_status, shift_id, local_shift_id, server_shift_id, "
                            "other_terminal_id) "
                            "VALUES (?, ?, 101, '#OFFLINE-1-101', 'dinein', ?, ?, ?, ?, 0, 0, ?, '[]', '[]', 'sent', "
                            "?, ?, ?, 'pending', ?, ?, ?, ?)"),
             {QString::fromUtf8(order.clientUuid), nullable(order.serverOrderId), QString::fromUtf8(order.orderStatus),
              QString::fromUtf8(order.paymentStatus), QString::fromUtf8(order.paymentMethod), order.totalAmount,
              order.totalAmount, nullable(order.notes), QString::fromUtf8(order.createdAt),
              QString::fromUtf8(order.createdAt), nullable(order.shiftId), nullable(order.localShiftId),
              nullable(order.serverShiftId), nullable(order.otherTerminalId)});
    }

    void insertOutboxRow(const QString& clientUuid, const QString& actionType,
                         const QString& status = QStringLiteral("pending"))
    {
        exec(QStringLiteral("INSERT INTO pos_outbox (client_uuid, action_type, payload_json, status, retry_count, "
                            "created_at) VALUES (?, ?, '{}', ?, 0, ?)"),
             {clientUuid, actionType, status, openedAtText});
    }

    // QList::value(0) gives an empty row when nothing matches, so a missing shift reads as null or
    // 0 and does not crash the test.
    SqlRow shiftRow(qint64 rowKey)
    {
        return rows(QStringLiteral("SELECT * FROM local_shifts WHERE id = ?"), {rowKey}).value(0);
    }

    SqlRow orderRow(const QString& clientUuid)
    {
        return rows(QStringLiteral("SELECT * FROM local_orders WHERE client_uuid = ?"), {clientUuid}).value(0);
    }

    QList<SqlRow> outboxRows() { return rows(QStringLiteral("SELECT * FROM pos_outbox ORDER BY id")); }

    // A stored payload with its PINs opened; each PIN must have been sealed.
    Json openedPayload(const SqlRow& outboxRow, std::initializer_list<const char*> pinKeys)
    {
        // Checked on the stored text, because the opened payload no longer shows whether a PIN had
        // been sealed. rfind() with start 0 can match at the very beginning alone, which makes it
        // a prefix test.
        const Json stored = parsed(outboxRow.value(QStringLiteral("payload_json")));
        for (const char* key : pinKeys) {
            EXPECT_EQ(stored.at(key).get<std::string>().rfind("sealed:v1:", 0), 0u) << key;
        }
        return _sealer->unsealPins(stored);
    }

    qint64 epochMs() const { return _clock.now().toMSecsSinceEpoch(); }

    test::TempAppFolder _folder;
    LocalDatabaseService _database;
    InMemoryCredentialStore _credentials;
    std::unique_ptr<PinSealer> _sealer;
    test::ManualClock _clock{QDateTime(QDate(2024, 3, 5), QTime(10, 0))};
    // Declared last so that it goes first on destruction, while the database, sealer and clock it
    // was built on still exist.
    std::optional<LocalShiftRepository> _shifts;
};

// Looked up by row key 3, the shift comes back with id 57: the back-end id takes over the id
// field, and localRowId keeps the key. The business date is the date part of the opening time. The
// drawer sum comes to -50 and is reported as 0 cash sales.
TEST_F(LocalShiftRepositoryTest, MapsARowWithAServerIdToARecordCarryingThatId)
{
    insertShift({.shiftUuid = "shift_uuid_1",
                 .rowKey = 3,
                 .serverShiftId = 57,
                 .currentCash = 5200,
                 .paidIn = 300,
                 .paidOut = 50,
                 .openedAt = "2025-03-01T09:15:00.000"});

    ShiftSummary expected;
    expected.id = 57;
    expected.serverShiftId = 57;
    expected.localRowId = 3;
    expected.shiftUuid = QStringLiteral("shift_uuid_1");
    expected.userId = 7;
    expected.userName = QStringLiteral("Bilal Ahmed");
    expected.cashierName = QStringLiteral("Bilal Ahmed");
    expected.openingFloat = 5000;
    expected.cashSales = 0; // 5200 - 5000 - 300 + 50 is not above zero
    expected.paidIn = 300;
    expected.paidOut = 50;
    expected.expectedCash = 5200;
    expected.businessDate = QStringLiteral("2025-03-01");
    expected.openedAt = QStringLiteral("2025-03-01T09:15:00.000");
    EXPECT_EQ(test::await(_shifts->getShiftById(3)), expected);
}

// Each case is stored, read back by uuid and then run through an X report. The ShiftRow inside a
// case is the input; the other fields are what the record must show.
TEST_F(LocalShiftRepositoryTest, MapsRowKeysCashSalesAndBusinessDates)
{
    struct MappingCase {
        ShiftRow row;
        qint64 id;
        std::optional<qint64> serverShiftId;
        double cashSales;
        const char* businessDate;
        double tabSettlementsCash = 0;
    };
    // Cash sales are what is left of the drawer once float, pay-ins and settlements are taken off
    // and cash given back for other shifts is added: 1800 - 1000 - 100 = 700, 2960 - 1000 - 100 -
    // 1160 = 700, and 1684 - 1000 - 100 + 116 = 700. A back-end id of 0 counts as none for id,
    // which becomes row key 4, yet serverShiftId keeps the 0. An opening time shorter than a date
    // is passed on whole as the business date.
    const MappingCase cases[] = {
        {{.shiftUuid = "server id 0", .rowKey = 4, .serverShiftId = 0}, 4, 0, 0, "2024-03-05"},
        {{.shiftUuid = "no server id", .rowKey = 5, .openingFloat = 1000, .currentCash = 1800, .paidIn = 100},
         5,
         std::nullopt,
         700,
         "2024-03-05"},
        {{.shiftUuid = "short opening time", .rowKey = 6, .openedAt = "09:15:00"}, 6, std::nullopt, 0, "09:15:00"},
        // The drawer holds settlement cash that is no sale.
        {{.shiftUuid = "settlement cash",
          .rowKey = 7,
          .openingFloat = 1000,
          .currentCash = 2960,
          .paidIn = 100,
          .tabSettlementsCash = 1160},
         7,
         std::nullopt,
         700,
         "2024-03-05",
         1160},
        // The drawer lacks the cash it gave back for other shifts' orders, which were no sales here.
        {{.shiftUuid = "given back for other shifts",
          .rowKey = 8,
          .openingFloat = 1000,
          .currentCash = 1684,
          .paidIn = 100,
          .cashRefundedForOtherShifts = 116},
         8,
         std::nullopt,
         700,
         "2024-03-05"},
    };
    for (const MappingCase& mapping : cases) {
        insertShift(mapping.row);
        const auto shift = test::await(_shifts->getShiftByUuid(QString::fromUtf8(mapping.row.shiftUuid)));
        ASSERT_TRUE(shift.has_value()) << mapping.row.shiftUuid;
        EXPECT_EQ(shift->id, mapping.id) << mapping.row.shiftUuid;
        EXPECT_EQ(shift->serverShiftId, mapping.serverShiftId) << mapping.row.shiftUuid;
        EXPECT_EQ(shift->cashSales, mapping.cashSales) << mapping.row.shiftUuid;
        EXPECT_EQ(shift->businessDate, QString::fromUtf8(mapping.businessDate)) << mapping.row.shiftUuid;
        EXPECT_EQ(shift->tabSettlementsCash, mapping.tabSettlementsCash) << mapping.row.shiftUuid;
        EXPECT_EQ(shift->expectedCash, mapping.row.currentCash) << mapping.row.shiftUuid;
        // The X reads what the row keeps apart, though the record predates it.
        ShiftSummary readBefore = *shift;
        readBefore.cashRefundedForOtherShifts = 0;
        const XReportData x = test::await(_shifts->getXReportLocally(readBefore));
        EXPECT_EQ(x.otherShiftsCashBack, mapping.row.cashRefundedForOtherShifts) << mapping.row.shiftUuid;
        // Cash given back for other shifts' orders has its own figure and must not appear a second
        // time among this shift's refunds.
        EXPECT_EQ(x.refundOrdersAmount, 0) << mapping.row.shiftUuid;
        EXPECT_EQ(x.expectedCash, mapping.row.currentCash) << mapping.row.shiftUuid;
    }
}

// The three shifts share an opening time, so the row key decides: 12 is closed, which leaves 9
// ahead of 4. The unsettled figures cover the terminal and not shift 9 alone: 120.5 from shift 4
// plus 80 without a shift makes two orders and 200.5.
TEST_F(LocalShiftRepositoryTest, ActiveShiftIsTheNewestOpenRowWithTheTerminalsUnsettledOrders)
{
    EXPECT_EQ(test::await(_shifts->getActiveShift()), std::nullopt);
    insertShift({.shiftUuid = "four", .rowKey = 4});
    insertShift({.shiftUuid = "nine", .rowKey = 9});
    insertShift({.shiftUuid = "twelve", .rowKey = 12, .status = "closed"});
    insertOrder({.clientUuid = "earlier shift",
                 .orderStatus = "in_kitchen",
                 .paymentStatus = "unpaid",
                 .totalAmount = 120.5,
                 .shiftId = 4});
    insertOrder({.clientUuid = "no shift", .orderStatus = "open", .paymentStatus = "unpaid", .totalAmount = 80});
    // Voided and canceled orders can still be unpaid in their payment status, so the order status
    // has to keep them out of the count.
    insertOrder({.clientUuid = "voided", .orderStatus = "voided", .paymentStatus = "unpaid", .shiftId = 9});
    insertOrder({.clientUuid = "canceled", .orderStatus = "canceled", .paymentStatus = "unpaid", .shiftId = 9});
    insertOrder({.clientUuid = "paid", .shiftId = 9});
    // Filed under back-end shift 70, which no local row carries; that is what marks it as foreign.
    insertOrder({.clientUuid = "another terminal's",
                 .orderStatus = "in_kitchen",
                 .paymentStatus = "unpaid",
                 .totalAmount = 900,
                 .serverShiftId = 70});
    // Like the "no shift" order above it has no shift id at all, so other_terminal_id is the one
    // sign that its 580 must stay out of the total.
    insertOrder(terminalTwosTab);

    const auto active = test::await(_shifts->getActiveShift());

    ASSERT_TRUE(active.has_value());
    EXPECT_EQ(active->id, 9);
    EXPECT_EQ(active->unsettledCount, 2);
    EXPECT_EQ(active->unsettledTotal, 200.5);
    // The last shift is taken whatever its status, so closed row 12 is found where the active one
    // is 9.
    EXPECT_EQ(test::await(_shifts->getLastShift())->shiftUuid, QStringLiteral("twelve"));
    EXPECT_EQ(test::await(_shifts->getShiftById(99)), std::nullopt);
}

// The record of this shift reports id 57, so an update that used that id as a row key would hit
// nothing. The row under key 3 has to change.
TEST_F(LocalShiftRepositoryTest, CashDropsMoveTheActiveRowByItsRowKey)
{
    insertShift({.shiftUuid = "synced", .rowKey = 3, .serverShiftId = 57});
    struct DropCase {
        const char* type;
        double amount;
        double currentCash;
        double paidIn;
        double paidOut;
    };
    // Cumulative on one drawer of 5000; only exactly "paid_in" adds.
    const DropCase drops[] = {
        {"paid_out", 200, 4800, 0, 200},
        {"paid_in", 300, 5100, 300, 200},
        {"PAID_IN", 100, 5000, 300, 300},
    };
    // 5000 - 200 = 4800, then + 300 = 5100, then - 100 = 5000. The capital spelling counts as a
    // pay-out and so raises paid_out from 200 to 300.
    for (const DropCase& drop : drops) {
        const CashDropResult result =
            test::await(_shifts->recordCashDropLocally(QString::fromUtf8(drop.type), drop.amount));

        const QString message = QStringLiteral("Cash drop (%1) recorded locally.").arg(QString::fromUtf8(drop.type));
        // The clock does not move between drops, so the three results carry the same cashDropId.
        // newExpectedCash is the drawer after the change.
        EXPECT_EQ(
            result,
            (CashDropResult{
                .success = true, .message = message, .cashDropId = epochMs(), .newExpectedCash = drop.currentCash}));
        const SqlRow row = shiftRow(3);
        EXPECT_EQ(row.value("current_cash").toDouble(), drop.currentCash) << drop.type;
        EXPECT_EQ(row.value("paid_in").toDouble(), drop.paidIn) << drop.type;
        EXPECT_EQ(row.value("paid_out").toDouble(), drop.paidOut) << drop.type;
    }

    // Closed by a direct statement, which leaves no active shift: the call reports failure in its
    // result, does not throw, and leaves the drawer at 5000.
    exec(QStringLiteral("UPDATE local_shifts SET status = 'closed'"));
    EXPECT_EQ(test::await(_shifts->recordCashDropLocally(QStringLiteral("paid_in"), 50)),
              (CashDropResult{.success = false,
                              .message = QStringLiteral("No active shift found to record cash drop."),
                              .cashDropId = 0,
                              .newExpectedCash = 0}));
    EXPECT_EQ(shiftRow(3).value("current_cash").toDouble(), 5000.0);
}

// Takes a shift from opening to close through the queued calls, which write their change and their
// outbox row together. The two calls after the close find no shift and their entries must not be
// queued, so five calls leave three rows.
TEST_F(LocalShiftRepositoryTest, QueuedOpenDropAndCloseCommitTheirRowWithTheChangeAndOnlyWithIt)
{
    const auto queued = [](const char* actionType, const char* clientUuid, Json payload) {
        return OutboxEntry{QString::fromUtf8(actionType), QString::fromUtf8(clientUuid), std::move(payload)};
    };
    test::await(_shifts->openShiftQueued(openedAtText, QStringLiteral("shift_uuid_1"), 7, QStringLiteral("Bilal"), 5000,
                                         queued("shift_open", "shift_uuid_1", {{"opening_float", 5000}})));
    test::await(_shifts->recordCashDropQueued(
        QStringLiteral("paid_out"), 200,
        queued("cash_drop", "cash_drop_1", {{"type", "paid_out"}, {"amount", 200}, {"manager_pin", "2580"}})));
    test::await(_shifts->closeShiftQueued(nowText, Json::object(), 4800,
                                          queued("shift_close", "shift_close_1", {{"counted_cash", 4800}})));
    // With no shift left to record on, nothing is queued.
    test::await(_shifts->recordCashDropQueued(QStringLiteral("paid_in"), 50,
                                              queued("cash_drop", "cash_drop_2", {{"amount", 50}})));
    test::await(_shifts->closeShiftQueued(nowText, Json::object(), 0,
                                          queued("shift_close", "shift_close_2", {{"counted_cash", 0}})));

    const QList<SqlRow> queuedRows = outboxRows();
    ASSERT_EQ(queuedRows.size(), 3);
    EXPECT_EQ(queuedRows[0].value("client_uuid").toString(), "shift_uuid_1");
    EXPECT_EQ(queuedRows[1].value("client_uuid").toString(), "cash_drop_1");
    // The drop went in with the PIN 2580 as plain text; it has to lie sealed in the table and open
    // to the same digits.
    EXPECT_EQ(openedPayload(queuedRows[1], {"manager_pin"}).at("manager_pin"), "2580");
    EXPECT_EQ(queuedRows[2].value("client_uuid").toString(), "shift_close_1");
    // Key 1, as this is the first shift in a fresh table. Its 4800 is the drawer after the
    // pay-out, 5000 - 200.
    EXPECT_EQ(shiftRow(1).value("current_cash").toDouble(), 4800.0);
    EXPECT_EQ(shiftRow(1).value("status").toString(), "closed");
}

struct WholeShiftActionCase {
    const char* name;
    // A plain function pointer, so the lambdas given for it cannot capture. That suits a
    // coroutine, whose captures would live in the lambda object and not in the coroutine frame.
    QCoro::Task<> (*act)(LocalShiftRepository& shifts);
};

void PrintTo(const WholeShiftActionCase& value, std::ostream* out)
{
    *out << value.name;
}

class WholeShiftActions : public LocalShiftRepositoryTest,
                          public ::testing::WithParamInterface<WholeShiftActionCase> { };

// The action's outbox row fails: its shift, drawer and order writes must not
// stay without it.
TEST_P(WholeShiftActions, LeaveNothingWhenTheirOutboxRowCannotBeWritten)
{
    insertShift({.shiftUuid = "shift_uuid_1", .rowKey = 3, .currentCash = 5200});
    insertOrder({.clientUuid = "open", .orderStatus = "in_kitchen", .paymentStatus = "unpaid", .shiftId = 3});
    test::refuseOutboxWrites(_database);
    // Taken after the set-up and right before the action, so a difference found afterwards is the
    // action's own doing. The open order above gives handover and waste close an order row to
    // change and roll back.
    const QStringList before = test::actionTables(_database);

    test::failureOf<DatabaseError>(GetParam().act(*_shifts));

    EXPECT_EQ(test::actionTables(_database), before);
}

INSTANTIATE_TEST_SUITE_P(
    Shifts, WholeShiftActions,
    ::testing::Values(
        WholeShiftActionCase{"open",
                             [](LocalShiftRepository& shifts) -> QCoro::Task<> {
                                 // Locals of the coroutine live in its frame until the awaited
                                 // call is done, so the arguments stay valid even where they are
                                 // taken by reference. The other cases hold theirs in the same
                                 // way.
                                 const QString key = QStringLiteral("shift_uuid_2");
                                 const QString cashier = QStringLiteral("Hina");
                                 OutboxEntry queued{QStringLiteral("shift_open"), key};
                                 co_await shifts.openShiftQueued(nowText, key, 8, cashier, 1000, queued);
                             }},
        WholeShiftActionCase{"cash_drop",
                             [](LocalShiftRepository& shifts) -> QCoro::Task<> {
                                 const QString type = QStringLiteral("paid_in");
                                 OutboxEntry queued{QStringLiteral("cash_drop"), QStringLiteral("cash_drop_1")};
                                 co_await shifts.recordCashDropQueued(type, 300, queued);
                             }},
        WholeShiftActionCase{"close",
                             [](LocalShiftRepository& shifts) -> QCoro::Task<> {
                                 OutboxEntry queued{QStringLiteral("shift_close"), QStringLiteral("shift_close_1")};
                                 const Json denominations = Json::object();
                                 co_await shifts.closeShiftQueued(nowText, denominations, 5200, queued);
                             }},
        WholeShiftActionCase{"handover",
                             [](LocalShiftRepository& shifts) -> QCoro::Task<> {
                                 const QString cashier = QStringLiteral("Hina");
                                 const QString pin = QStringLiteral("5678");
                                 // The first argument marks the handover as offline. With false a
                                 // handover queues nothing, so the refused outbox write could not
                                 // make it fail.
                                 co_await shifts.handoverShiftLocally(true, 8, cashier, pin, 3);
                             }},
        WholeShiftActionCase{"waste_close",
                             [](LocalShiftRepository& shifts) -> QCoro::Task<> {
                                 const QString pin = QStringLiteral("2580");
                                 const QString reason = QStringLiteral("End of Day Waste");
                                 co_await shifts.closeWasteLocally(true, pin, reason, 3);
                             }}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The closed row 2 is there to catch an update without a status filter. Adjustments are signed and
// add up: 5000 + 1200 - 400 = 5800. Once row 5 is closed too, a further 50 changes neither row and
// raises no error.
TEST_F(LocalShiftRepositoryTest, DrawerAdjustmentsReachOnlyTheActiveShift)
{
    insertShift({.shiftUuid = "closed", .rowKey = 2, .currentCash = 1000, .status = "closed"});
    insertShift({.shiftUuid = "open", .rowKey = 5});

    test::await(_shifts->updateShiftCashDrawer(1200));
    test::await(_shifts->updateShiftCashDrawer(-400));
    EXPECT_EQ(shiftRow(5).value("current_cash").toDouble(), 5800.0);

    exec(QStringLiteral("UPDATE local_shifts SET status = 'closed' WHERE id = 5"));
    test::await(_shifts->updateShiftCashDrawer(50));
    EXPECT_EQ(shiftRow(5).value("current_cash").toDouble(), 5800.0);
    EXPECT_EQ(shiftRow(2).value("current_cash").toDouble(), 1000.0);
}

// Follows one shift from its offline opening, where id and localRowId are both the row key, to
// reconciliation, where id becomes 77 and the row counts as synced. The uuid ties the two steps
// together, as the row has no back-end id to be found by until then.
TEST_F(LocalShiftRepositoryTest, AShiftOpenedHereTakesItsServerIdOnceReconciled)
{
    const ShiftSummary opened = test::await(_shifts->openShiftLocally(
        openedAtText, QStringLiteral("shift_uuid_1709625600000"), 8, QStringLiteral("Hina Tariq"), 2500));

    ShiftSummary expected;
    expected.id = opened.id;
    expected.localRowId = opened.id;
    expected.shiftUuid = QStringLiteral("shift_uuid_1709625600000");
    expected.userId = 8;
    expected.userName = QStringLiteral("Hina Tariq");
    expected.cashierName = QStringLiteral("Hina Tariq");
    expected.openingFloat = 2500;
    expected.expectedCash = 2500;
    expected.businessDate = QStringLiteral("2024-03-05");
    expected.openedAt = openedAtText;
    EXPECT_EQ(opened, expected);
    EXPECT_EQ(test::await(_shifts->getActiveShift()), expected);
    EXPECT_EQ(shiftRow(opened.id).value("is_synced").toInt(), 0);
    // The three orders differ in the two things that decide the update: which row key they are
    // tied to and whether a back-end shift id is already set. They have to exist before the
    // reconcile call, which is what changes them.
    insertOrder({.clientUuid = "taken here", .localShiftId = opened.id});
    insertOrder({.clientUuid = "filed elsewhere", .localShiftId = opened.id, .serverShiftId = 99});
    insertOrder({.clientUuid = "another shift's", .localShiftId = opened.id + 1});

    test::await(_shifts->reconcileServerShiftId(QStringLiteral("shift_uuid_1709625600000"), 77));

    const auto reconciled = test::await(_shifts->getShiftByUuid(QStringLiteral("shift_uuid_1709625600000")));
    ASSERT_TRUE(reconciled.has_value());
    EXPECT_EQ(reconciled->id, 77);
    EXPECT_EQ(reconciled->serverShiftId, 77);
    EXPECT_EQ(shiftRow(opened.id).value("is_synced").toInt(), 1);
    // Its orders take the id, unless the back end already filed them.
    EXPECT_EQ(orderRow(QStringLiteral("taken here")).value("server_shift_id").toLongLong(), 77);
    EXPECT_EQ(orderRow(QStringLiteral("filed elsewhere")).value("server_shift_id").toLongLong(), 99);
    EXPECT_TRUE(orderRow(QStringLiteral("another shift's")).value("server_shift_id").isNull());
}

// A shift record as the back end sends it. When it is cached, expected_cash becomes the row's
// current_cash and the 500 its paid_out. The opening time carries an offset and lies in 2025,
// later than the default times of the rows in these tests.
ShiftSummary backEndShift(qint64 id, double expectedCash)
{
    return ShiftSummary::fromJson({{"id", id},
                                   {"user_id", 7},
                                   {"user_name", "Bilal Ahmed"},
                                   {"status", "open"},
                                   {"opening_float", 5000.0},
                                   {"paid_out", 500.0},
                                   {"expected_cash", expectedCash},
                                   {"opened_at", "2025-03-09T09:00:00+05:00"}});
}

// A back-end id is never taken for a row key: the shift the back end numbers 1
// is not the shift this terminal stored as row 1.
TEST_F(LocalShiftRepositoryTest, CachingABackEndShiftLeavesALocalRowWithTheSameKeyAlone)
{
    insertShift({.shiftUuid = "shift_uuid_1", .rowKey = 1, .currentCash = 5300});
    ShiftSummary backEnd = backEndShift(1, 7110);
    backEnd.tabSettlementsCash = 580;

    // The row made for it gets the uuid server_shift_1, built from the back-end id, and a row key
    // of its own.
    test::await(_shifts->cacheServerShift(backEnd));

    const SqlRow local = shiftRow(1);
    EXPECT_EQ(local.value("current_cash").toDouble(), 5300.0);
    EXPECT_EQ(local.value("shift_uuid").toString(), QStringLiteral("shift_uuid_1"));
    const QList<SqlRow> cached = rows(QStringLiteral("SELECT * FROM local_shifts WHERE shift_uuid = 'server_shift_1'"));
    ASSERT_EQ(cached.size(), 1);
    EXPECT_NE(cached[0].value("id").toLongLong(), 1);
    EXPECT_EQ(cached[0].value("server_shift_id").toLongLong(), 1);
    EXPECT_EQ(cached[0].value("current_cash").toDouble(), 7110.0);
    EXPECT_EQ(cached[0].value("tab_settlements_cash").toDouble(), 580.0);
    EXPECT_EQ(cached[0].value("is_synced").toInt(), 1);
    const auto active = test::await(_shifts->getActiveShift());
    ASSERT_TRUE(active.has_value());
    // The 1 is the back-end id of the new row. The older row would report 1 as well, from its key,
    // so the uuid below is what tells the two apart.
    EXPECT_EQ(active->id, 1);
    EXPECT_EQ(active->shiftUuid, QStringLiteral("server_shift_1"));
}

// Row 1 already carries the id 41, so both calls have to land in it: first 7110 and open, then
// 6900 and closed. The row keeps a uuid made on the terminal, so a lookup by server_shift_41 would
// miss it and add a second row, which the count below would show.
TEST_F(LocalShiftRepositoryTest, CachingUpdatesTheRowThatCarriesTheServerId)
{
    insertShift({.shiftUuid = "shift_uuid_1", .rowKey = 1, .serverShiftId = 41});

    test::await(_shifts->cacheServerShift(backEndShift(41, 7110)));
    ShiftSummary closed = backEndShift(41, 6900);
    closed.status = QStringLiteral("closed");
    closed.tabSettlementsCash = 580;
    test::await(_shifts->cacheServerShift(closed));

    const QList<SqlRow> all = rows(QStringLiteral("SELECT * FROM local_shifts"));
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].value("current_cash").toDouble(), 6900.0);
    EXPECT_EQ(all[0].value("paid_out").toDouble(), 500.0);
    EXPECT_EQ(all[0].value("tab_settlements_cash").toDouble(), 580.0);
    EXPECT_EQ(all[0].value("status").toString(), QStringLiteral("closed"));
    EXPECT_EQ(all[0].value("is_synced").toInt(), 1);
}

// Open orders of every shift follow the drawer to the incoming cashier; closed
// money (refunded or voided) stays with the shift that took it.
TEST_F(LocalShiftRepositoryTest, OfflineHandoverOpensTheIncomingShiftAndQueuesIt)
{
    insertShift({.shiftUuid = "shift_uuid_1", .rowKey = 3, .currentCash = 5200});
    insertOrder({.clientUuid = "open earlier", .orderStatus = "in_kitchen", .paymentStatus = "unpaid", .shiftId = 1});
    // Paid but still in the kitchen, so it counts as open and moves.
    insertOrder({.clientUuid = "kitchen paid", .orderStatus = "in_kitchen", .shiftId = 3});
    insertOrder({.clientUuid = "done", .shiftId = 3});
    insertOrder({.clientUuid = "refunded", .orderStatus = "open", .paymentStatus = "refunded", .shiftId = 3});
    insertOrder({.clientUuid = "part refunded",
                 .orderStatus = "in_kitchen",
                 .paymentStatus = "partially_refunded",
                 .shiftId = 3});
    insertOrder({.clientUuid = "voided", .orderStatus = "open", .paymentStatus = "voided", .shiftId = 3});
    insertOrder(
        {.clientUuid = "taken here", .orderStatus = "in_kitchen", .paymentStatus = "unpaid", .localShiftId = 3});
    insertOrder({.clientUuid = "another terminal's",
                 .orderStatus = "in_kitchen",
                 .paymentStatus = "unpaid",
                 .shiftId = 70,
                 .serverShiftId = 70});
    insertOrder(terminalTwosTab);
    // Linked to this terminal's row 3 and yet named for terminal 2: the local link wins, and the
    // order moves with the drawer.
    insertOrder({.clientUuid = "taken here, named for terminal 2",
                 .orderStatus = "in_kitchen",
                 .paymentStatus = "unpaid",
                 .localShiftId = 3,
                 .otherTerminalId = 2});

    // Offline, so the repository opens the incoming shift itself. The id passed, 99, names no row;
    // the active shift 3 is found without it, is the one that closes, and hands its 5200 on as the
    // new float.
    const ShiftSummary incoming =
        test::await(_shifts->handoverShiftLocally(true, 8, QStringLiteral("Hina Tariq"), QStringLiteral("5678"), 99));

    const QString newUuid = QStringLiteral("shift_%1").arg(epochMs());
    ShiftSummary expected;
    expected.id = incoming.id;
    expected.localRowId = incoming.id;
    expected.shiftUuid = newUuid;
    expected.userId = 8;
    expected.userName = QStringLiteral("Hina Tariq");
    expected.cashierName = QStringLiteral("Hina Tariq");
    expected.openingFloat = 5200;
    expected.expectedCash = 5200;
    expected.businessDate = QStringLiteral("2024-03-05");
    expected.openedAt = nowText;
    EXPECT_EQ(incoming, expected);
    EXPECT_GT(incoming.id, 3);

    const SqlRow departing = shiftRow(3);
    EXPECT_EQ(departing.value("status").toString(), QStringLiteral("closed_handover"));
    EXPECT_EQ(departing.value("closed_at").toString(), nowText);
    EXPECT_EQ(departing.value("is_synced").toInt(), 0);
    const SqlRow opened = shiftRow(incoming.id);
    EXPECT_EQ(opened.value("shift_uuid").toString(), newUuid);
    EXPECT_EQ(opened.value("current_cash").toDouble(), 5200.0);
    EXPECT_EQ(opened.value("is_synced").toInt(), 0);

    // The 0 stands for NULL, which toLongLong() turns into 0. Orders that stay behind keep the
    // shift_id they were stored with.
    const std::pair<const char*, qint64> shiftOfOrder[] = {{"open earlier", incoming.id},
                                                           {"kitchen paid", incoming.id},
                                                           {"taken here", incoming.id},
                                                           {"taken here, named for terminal 2", incoming.id},
                                                           {"terminal 2's, listed without a shift", 0}, // none
                                                           {"done", 3},
                                                           {"refunded", 3},
                                                           {"part refunded", 3},
                                                           {"voided", 3},
                                                           {"another terminal's", 70}};
    for (const auto& [order, shiftId] : shiftOfOrder) {
        const SqlRow row = orderRow(QString::fromUtf8(order));
        EXPECT_EQ(row.value("shift_id").toLongLong(), shiftId) << order;
        // Compares two truth values, so it fails for an order that stayed behind but got the new
        // key as well as for one that moved without it.
        EXPECT_EQ(row.value("local_shift_id").toLongLong() == incoming.id, shiftId == incoming.id) << order;
    }
    // The incoming shift has no back-end id yet, so none may be written to the orders it takes
    // over.
    EXPECT_TRUE(orderRow(QStringLiteral("taken here")).value("server_shift_id").isNull());
    EXPECT_EQ(orderRow(QStringLiteral("another terminal's")).value("server_shift_id").toLongLong(), 70);

    const QList<SqlRow> queued = outboxRows();
    ASSERT_EQ(queued.size(), 1);
    EXPECT_EQ(queued[0].value("client_uuid").toString(), QStringLiteral("handover_%1").arg(epochMs()));
    EXPECT_EQ(queued[0].value("action_type").toString(), QStringLiteral("shift_handover"));
    EXPECT_EQ(queued[0].value("status").toString(), QStringLiteral("pending"));
    // shift_id and departing_shift_id are 0 because row 3 has no back-end id; local_shift_id and
    // shift_uuid identify it instead. The one PIN given serves as both the staff and the manager
    // PIN. The comparison is made on dumped text, so the order of the keys counts too.
    const Json payload{{"shift_id", 0},
                       {"departing_shift_id", 0},
                       {"local_shift_id", 3},
                       {"shift_uuid", "shift_uuid_1"},
                       {"new_shift_id", incoming.id},
                       {"new_shift_uuid", newUuid.toStdString()},
                       {"incoming_staff_id", 8},
                       {"incoming_staff_pin", "5678"},
                       {"incoming_staff_name", "Hina Tariq"},
                       {"manager_pin", "5678"},
                       {"timestamp", nowText.toStdString()}};
    EXPECT_EQ(openedPayload(queued[0], {"incoming_staff_pin", "manager_pin"}).dump(), payload.dump());
}

// With no shift to hand over, the float is 0 and the id passed, 99, goes out as local_shift_id for
// want of a row; shift_uuid is null.
TEST_F(LocalShiftRepositoryTest, HandoverWithoutAnActiveShiftStartsFromAnEmptyDrawer)
{
    const ShiftSummary incoming =
        test::await(_shifts->handoverShiftLocally(true, 8, QStringLiteral("Hina Tariq"), QStringLiteral("5678"), 99));

    EXPECT_EQ(incoming.openingFloat, 0.0);
    const Json payload = openedPayload(outboxRows().value(0), {"manager_pin"});
    EXPECT_EQ(payload.at("shift_id"), 0);
    EXPECT_EQ(payload.at("departing_shift_id"), 0);
    EXPECT_EQ(payload.at("local_shift_id"), 99);
    EXPECT_TRUE(payload.at("shift_uuid").is_null());
}

// Once the back end has accepted a handover, its shift is the incoming one:
// no second shift is opened here and nothing is queued.
TEST_F(LocalShiftRepositoryTest, AcceptedHandoverMirrorsTheBackEndsShift)
{
    // The departing shift is known by back-end id 41, which is also what the order's shift_id
    // holds.
    insertShift({.shiftUuid = "server_shift_41", .rowKey = 1, .serverShiftId = 41, .currentCash = 7110});
    insertOrder({.clientUuid = "open", .orderStatus = "open", .paymentStatus = "unpaid", .shiftId = 41});
    ShiftSummary accepted = backEndShift(42, 7110);
    accepted.userId = 8;
    accepted.userName = QStringLiteral("Hina Tariq");

    // false says that the back end has already accepted, and the record it sent is returned
    // unchanged. The departing row is then synced at once, where the offline handover leaves it at
    // 0.
    EXPECT_EQ(test::await(_shifts->handoverShiftLocally(false, 8, QStringLiteral("Hina Tariq"), QStringLiteral("5678"),
                                                        41, accepted)),
              accepted);

    const SqlRow departing = shiftRow(1);
    EXPECT_EQ(departing.value("status").toString(), QStringLiteral("closed_handover"));
    EXPECT_EQ(departing.value("is_synced").toInt(), 1);
    const QList<SqlRow> all = rows(QStringLiteral("SELECT * FROM local_shifts ORDER BY id"));
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[1].value("shift_uuid").toString(), QStringLiteral("server_shift_42"));
    EXPECT_EQ(all[1].value("server_shift_id").toLongLong(), 42);
    EXPECT_EQ(all[1].value("user_name").toString(), QStringLiteral("Hina Tariq"));
    const SqlRow moved = orderRow(QStringLiteral("open"));
    // shift_id takes the back-end id and not the new row key, as the incoming shift has one.
    // local_shift_id holds the row key beside it, so the order can be found by either.
    EXPECT_EQ(moved.value("shift_id").toLongLong(), 42);
    EXPECT_EQ(moved.value("local_shift_id").toLongLong(), all[1].value("id").toLongLong());
    EXPECT_EQ(moved.value("server_shift_id").toLongLong(), 42);
    EXPECT_TRUE(outboxRows().isEmpty());
    EXPECT_EQ(test::await(_shifts->getActiveShift())->id, 42);
}

// Every open order of the terminal is written off, but closed money (refunded
// or voided) is not, nor another terminal's order; queued creations of orders
// the back end never saw are canceled, but one a pass is sending reaches the
// back end all the same, and a void of its own follows it there.
TEST_F(LocalShiftRepositoryTest, WasteCloseWritesOffEveryOpenOrderAndQueuesIt)
{
    insertShift({.shiftUuid = "shift_uuid_1", .rowKey = 3, .serverShiftId = 57});
    // Tied to shift 1, which has no row here, and still written off: the close covers the
    // terminal's open orders and not those of shift 57 alone.
    insertOrder({.clientUuid = "earlier",
                 .orderStatus = "open",
                 .paymentStatus = "unpaid",
                 .shiftId = 1,
                 .notes = "no onions"});
    // The back end knows this order as 55, so its queued row is left pending and not canceled.
    insertOrder({.clientUuid = "known",
                 .orderStatus = "in_kitchen",
                 .paymentStatus = "unpaid",
                 .shiftId = 57,
                 .serverOrderId = 55,
                 .notes = ""});
    insertOrder({.clientUuid = "kitchen paid", .orderStatus = "in_kitchen", .shiftId = 57});
    insertOrder({.clientUuid = "done", .shiftId = 57, .notes = "T4"});
    insertOrder({.clientUuid = "part refunded",
                 .orderStatus = "in_kitchen",
                 .paymentStatus = "partially_refunded",
                 .shiftId = 57});
    insertOrder({.clientUuid = "refunded", .orderStatus = "open", .paymentStatus = "refunded", .shiftId = 57});
    insertOrder({.clientUuid = "filed here by the back end",
                 .orderStatus = "in_kitchen",
                 .paymentStatus = "unpaid",
                 .serverOrderId = 56,
                 .serverShiftId = 57});
    insertOrder({.clientUuid = "another terminal's",
                 .orderStatus = "in_kitchen",
                 .paymentStatus = "unpaid",
                 .serverOrderId = 70,
                 .serverShiftId = 70});
    insertOrder(terminalTwosTab);
    insertOutboxRow(QStringLiteral("earlier"), QStringLiteral("order_create"));
    insertOutboxRow(QStringLiteral("known"), QStringLiteral("order_create"));
    // A checkout is treated like a creation here: as the order has no back-end id, the queued row
    // is canceled.
    insertOutboxRow(QStringLiteral("kitchen paid"), QStringLiteral("order_checkout"));
    insertOutboxRow(QStringLiteral("part refunded"), QStringLiteral("order_create"));
    insertOrder({.clientUuid = "in flight", .orderStatus = "in_kitchen", .paymentStatus = "unpaid", .shiftId = 57});
    // The status syncing marks a row that is being sent. It can no longer be called back, so it
    // has to stay as it is.
    insertOutboxRow(QStringLiteral("in flight"), QStringLiteral("order_create"), QStringLiteral("syncing"));

    QList<OrderKeys> writtenOff = test::await(
        _shifts->closeWasteLocally(true, QStringLiteral("482913"), QStringLiteral("End of Day Store Closeout"), 57));

    std::sort(writtenOff.begin(), writtenOff.end(),
              [](const OrderKeys& a, const OrderKeys& b) { return a.clientUuid < b.clientUuid; });
    // The back-end id goes along where the order has one, 55 and 56; the others are known by their
    // client uuid alone. Sorting by that uuid above makes the comparison independent of the order
    // in which the repository returns them.
    const QList<OrderKeys> expectedWrittenOff{{std::nullopt, QStringLiteral("earlier")},
                                              {56, QStringLiteral("filed here by the back end")},
                                              {std::nullopt, QStringLiteral("in flight")},
                                              {std::nullopt, QStringLiteral("kitchen paid")},
                                              {55, QStringLiteral("known")}};
    EXPECT_TRUE(writtenOff == expectedWrittenOff);

    struct OrderAfter {
        const char* clientUuid;
        const char* orderStatus;
        const char* paymentStatus;
        std::optional<QString> notes;
        const char* outboxStatus;
    };
    // The mark is appended after a space to notes that exist and stands alone where they were NULL
    // or empty. The "no onions" order ends with both texts, while the known order, whose notes
    // were "", gains no leading space.
    const QString waste = QStringLiteral("[WASTE: End of Day Store Closeout]");
    const OrderAfter expected[] = {
        {"earlier", "canceled", "voided", QStringLiteral("no onions ") + waste, "canceled"},
        {"in flight", "canceled", "voided", waste, "syncing"},
        {"known", "canceled", "voided", waste, "pending"},
        {"kitchen paid", "canceled", "voided", waste, "canceled"},
        {"done", "completed", "paid", QStringLiteral("T4"), nullptr},
        {"part refunded", "in_kitchen", "partially_refunded", std::nullopt, "pending"},
        {"refunded", "open", "refunded", std::nullopt, nullptr},
        {"another terminal's", "in_kitchen", "unpaid", std::nullopt, nullptr},
        {"terminal 2's, listed without a shift", "in_kitchen", "unpaid", std::nullopt, nullptr},
    };
    for (const OrderAfter& after : expected) {
        const QString key = QString::fromUtf8(after.clientUuid);
        const SqlRow order = orderRow(key);
        EXPECT_EQ(order.value("order_status").toString(), QString::fromUtf8(after.orderStatus)) << after.clientUuid;
        EXPECT_EQ(order.value("payment_status").toString(), QString::fromUtf8(after.paymentStatus)) << after.clientUuid;
        const QVariant notes = order.value("notes");
        EXPECT_EQ(notes.isNull() ? std::nullopt : std::optional<QString>(notes.toString()), after.notes)
            << after.clientUuid;
        if (after.outboxStatus != nullptr) {
            const auto queuedRow = rows(QStringLiteral("SELECT status FROM pos_outbox WHERE client_uuid = ?"), {key});
            EXPECT_EQ(queuedRow.value(0).value("status").toString(), QString::fromUtf8(after.outboxStatus))
                << after.clientUuid;
        }
    }
    EXPECT_EQ(orderRow(QStringLiteral("earlier")).value("updated_at").toString(), nowText);

    const QList<SqlRow> queuedRows = outboxRows();
    ASSERT_GE(queuedRows.size(), 2);
    // Last but one, with the waste close behind it: the void is queued before the close that
    // counts it.
    const SqlRow voided = queuedRows.at(queuedRows.size() - 2);
    EXPECT_EQ(voided.value("client_uuid").toString(), QStringLiteral("void_in flight"));
    EXPECT_EQ(voided.value("action_type").toString(), QStringLiteral("order_void"));
    EXPECT_EQ(voided.value("status").toString(), QStringLiteral("pending"));
    // The order is named by its client uuid, as it has no back-end id yet. The PIN and the reason
    // given for the close are carried over into the void.
    const Json voidPayload{
        {"order_client_uuid", "in flight"}, {"client_uuid", "in flight"}, {"reason_note", "End of Day Store Closeout"},
        {"reason_code", "other"},           {"global_restock", false},    {"pin", "482913"}};
    EXPECT_EQ(openedPayload(voided, {"pin"}).dump(), voidPayload.dump());
    const SqlRow queued = queuedRows.last();
    EXPECT_EQ(queued.value("client_uuid").toString(), QStringLiteral("waste_%1").arg(epochMs()));
    EXPECT_EQ(queued.value("action_type").toString(), QStringLiteral("shift_close_waste"));
    // Unlike in the offline handover, shift_id is filled, because row 3 carries 57. voided_count
    // is 5, the number of orders returned, with the one in flight included.
    const Json payload{{"shift_id", 57},
                       {"local_shift_id", 3},
                       {"shift_uuid", "shift_uuid_1"},
                       {"reason_note", "End of Day Store Closeout"},
                       {"manager_pin", "482913"},
                       {"timestamp", nowText.toStdString()},
                       {"voided_count", 5}};
    EXPECT_EQ(openedPayload(queued, {"manager_pin"}).dump(), payload.dump());

    const SqlRow shift = shiftRow(3);
    EXPECT_EQ(shift.value("status").toString(), QStringLiteral("closed"));
    EXPECT_EQ(shift.value("closed_at").toString(), nowText);
    EXPECT_EQ(shift.value("is_synced").toInt(), 0);
}

// Without an active row the given id names a shift by its back-end id, and
// by its row key only when no row carries that back-end id.
TEST_F(LocalShiftRepositoryTest, AcceptedWasteCloseWithoutAnActiveShiftClosesTheShiftItNames)
{
    // The rows set the two kinds of id against each other: 41 is a row key and also the back-end
    // id of row 50, while 50 is a row key and also the back-end id of row 60. Naming 41 must close
    // row 50 and leave row 41 alone.
    insertShift({.shiftUuid = "local only", .rowKey = 41, .status = "closed_handover"});
    insertShift({.shiftUuid = "server_shift_41", .rowKey = 50, .serverShiftId = 41, .status = "closed_handover"});
    insertShift({.shiftUuid = "synced 50", .rowKey = 60, .serverShiftId = 50, .status = "closed_handover"});
    insertOrder({.clientUuid = "open", .orderStatus = "open", .paymentStatus = "unpaid", .shiftId = 41});

    EXPECT_EQ(
        test::await(_shifts->closeWasteLocally(false, QStringLiteral("482913"), QStringLiteral("Stale"), 41)).size(),
        1);

    EXPECT_TRUE(outboxRows().isEmpty());
    EXPECT_EQ(orderRow(QStringLiteral("open")).value("notes").toString(), QStringLiteral("[WASTE: Stale]"));
    const std::pair<qint64, const char*> statusOfRow[] = {
        {41, "closed_handover"}, {50, "closed"}, {60, "closed_handover"}};
    for (const auto& [rowKey, status] : statusOfRow) {
        EXPECT_EQ(shiftRow(rowKey).value("status").toString(), QString::fromUtf8(status)) << rowKey;
    }
    EXPECT_EQ(shiftRow(50).value("is_synced").toInt(), 1);

    // Row 50 is closed by now, so a match by row key would leave no visible change in it. Row 60
    // turning closed shows that the back-end id was followed.
    test::await(_shifts->closeWasteLocally(false, QStringLiteral("482913"), QStringLiteral("Stale"), 50));
    EXPECT_EQ(shiftRow(60).value("status").toString(), QStringLiteral("closed"));
}

// A shift opened offline tags its first orders with its row key and, once
// reconciled, later ones with the back end's id; the X report of the back
// end's record of that shift finds both.
TEST_F(LocalShiftRepositoryTest, XReportFindsTheShiftsOrdersByRowKeyAndServerId)
{
    insertShift({.shiftUuid = "shift_uuid_1", .rowKey = 1, .serverShiftId = 41});
    // Each total is twice the one before, so a sum tells which orders went in: 700 is 100 + 200 +
    // 400, without the 800 and the 1600.
    insertOrder({.clientUuid = "before sync", .totalAmount = 100, .shiftId = 1});
    insertOrder({.clientUuid = "after sync", .totalAmount = 200, .shiftId = 41});
    // No shift id at all, so the creation time decides: 09:30 lies after the opening at 09:00 and
    // counts, while the next order, from 08:00, does not.
    insertOrder({.clientUuid = "untagged since opening", .totalAmount = 400});
    insertOrder({.clientUuid = "untagged before opening", .totalAmount = 800, .createdAt = "2024-03-05T08:00:00.000"});
    insertOrder({.clientUuid = "other shift", .totalAmount = 1600, .shiftId = 2});

    // Two records of one shift, the back end's, which names no row key, and the local one with
    // both ids. The report must be the same for either.
    for (const ShiftSummary& shift : {backEndShift(41, 5000), *test::await(_shifts->getActiveShift())}) {
        ShiftSummary opened = shift;
        // The back end's record opens in 2025, after these orders. Setting the time makes both
        // rounds judge the untagged orders by the same opening.
        opened.openedAt = openedAtText;
        const XReportData report = test::await(_shifts->getXReportLocally(opened));
        EXPECT_EQ(report.totalOrders, 3);
        // The drawer still stands at 5000, so this sum comes from the orders and not from the cash
        // in the till.
        EXPECT_EQ(report.cashSales, 700.0);
        EXPECT_EQ(report.shiftId, 41);
        // This shift has a back-end id. The shift of the offline day further down has none, and
        // its report is marked offline.
        EXPECT_FALSE(report.isOffline);
    }
}

// The Z report leaves out voided money: a voided payment whatever its order
// status, and the order statuses "voided" and "canceled" exactly.
TEST_F(LocalShiftRepositoryTest, ZReportLeavesOutVoidedOrders)
{
    insertShift({.shiftUuid = "shift_uuid_1", .rowKey = 1});
    insertOrder({.clientUuid = "card", .paymentMethod = "card", .totalAmount = 300, .shiftId = 1});
    // Completed in its order status, so the payment status alone has to keep these 900 out.
    insertOrder({.clientUuid = "voided payment",
                 .paymentStatus = "voided",
                 .paymentMethod = "card",
                 .totalAmount = 900,
                 .shiftId = 1});
    // Paid in its payment status, so here it is the order status that keeps the 50 out.
    insertOrder({.clientUuid = "canceled",
                 .orderStatus = "canceled",
                 .paymentMethod = "card",
                 .totalAmount = 50,
                 .shiftId = 1});
    // The spelling with two l is not among the excluded ones, so the 200 stay in the khata figure.
    insertOrder({.clientUuid = "cancelled",
                 .orderStatus = "cancelled",
                 .paymentMethod = "khata",
                 .totalAmount = 200,
                 .shiftId = 1});

    const CloseShiftResult closed = test::await(_shifts->closeShiftLocally(nowText, Json::object(), 5000));

    ASSERT_TRUE(closed.zReport.has_value());
    EXPECT_EQ(closed.zReport->digitalSales, 300.0);
    EXPECT_EQ(closed.zReport->khataSales, 200.0);
}

// The failure is told by the result and its message, with no report and no exception. closed_at
// stays NULL, which shows that the closed row was not taken for the one to close.
TEST_F(LocalShiftRepositoryTest, ZCloseWithoutAnActiveShiftChangesNothing)
{
    insertShift({.shiftUuid = "closed", .rowKey = 1, .status = "closed"});

    const CloseShiftResult result = test::await(_shifts->closeShiftLocally(nowText, Json::object(), 5000));

    CloseShiftResult expected;
    expected.message = QStringLiteral("No active register shift to close.");
    EXPECT_EQ(result, expected);
    EXPECT_TRUE(shiftRow(1).value("closed_at").isNull());
}

// A whole offline day on one till, written the way the order and shift code
// write it, with the report figures worked out by hand:
//
//   order        tender    status              total  discount  tax  drawer
//   cash-1       cash      paid                 1200         -    -   +1200
//   card-1       card      paid                  850        50    -       -
//   khata-1      khata     paid                  600         -    -       -
//   void-1       cash      voided (canceled)     400         -    -   +400 -400
//   refund-1     cash      partially_refunded   1160         -  160   +1160 -580 (2 x 250 back, 16 % tax on each)
//   open-1       paylater  unpaid (in_kitchen)   300         -    -       -
//   pay-in 300, pay-out 100
//
//   drawer       5000 + 1200 + 400 - 400 + 1160 - 580 + 300 - 100 = 6980
//   cash sales   1200 + (1160 - 580)                               = 1780
//   digital      850;  house credit 600
//   expected     5000 + 1780 + 0 + 300 - 100                       = 6980
//   X            6 orders; 1 void of 400; 1 refund of 580; 1 discount of 50
//   Z            blind count 6850: variance -130
TEST_F(LocalShiftRepositoryTest, AnOfflineTillDayReportsTheHandComputedFigures)
{
    // Built in order of dependence: the config is made from the preferences, and the order
    // repository takes the config. Orders and shifts share one database, sealer and clock, so the
    // reports see what saveOrder() writes.
    InMemoryPreferencesBackend preferencesBackend;
    const auto preferences = test::await(PreferencesStore::open(preferencesBackend));
    const auto config = test::await(TerminalConfigService::create(*preferences, _credentials));
    LocalOrderRepository orders(_database, *_sealer, _clock, *config);
    const ShiftSummary shift = test::await(_shifts->openShiftLocally(
        openedAtText, QStringLiteral("shift_uuid_%1").arg(epochMs()), 7, QStringLiteral("Bilal Ahmed"), 5000));
    // 4 x 250 = 1000 before tax; with 160 tax the order comes to 1160.
    const QString refundLines = QStringLiteral(R"([{"name":"Chicken Karahi","price":250,"quantity":4}])");

    struct Sale {
        const char* key;
        const char* method;
        const char* paymentStatus;
        const char* orderStatus;
        double total;
        double discount;
        double tax = 0;
    };
    const Sale sales[] = {
        {"cash-1", "cash", "paid", "completed", 1200, 0},        {"card-1", "card", "paid", "completed", 850, 50},
        {"khata-1", "khata", "paid", "completed", 600, 0},       {"void-1", "cash", "paid", "completed", 400, 0},
        {"refund-1", "cash", "paid", "completed", 1160, 0, 160}, {"open-1", "paylater", "unpaid", "in_kitchen", 300, 0},
    };
    // Starts at 10 so that %1 gives two digits, 09:10 to 09:15; a single digit would break the
    // time text.
    int minute = 10;
    for (const Sale& sale : sales) {
        LocalOrderModel order;
        order.clientUuid = QString::fromUtf8(sale.key);
        order.paymentMethod = QString::fromUtf8(sale.method);
        order.paymentStatus = QString::fromUtf8(sale.paymentStatus);
        order.orderStatus = QString::fromUtf8(sale.orderStatus);
        // Works back from the total: 850 + 50 - 0 = 900 for card-1, and 1160 + 0 - 160 = 1000 for
        // refund-1.
        order.subtotal = sale.total + sale.discount - sale.tax;
        order.discountAmount = sale.discount;
        order.taxAmount = sale.tax;
        order.totalAmount = sale.total;
        order.itemsJson = order.clientUuid == QLatin1String("refund-1") ? refundLines : QStringLiteral("[]");
        order.paymentsJson = QStringLiteral("[]");
        order.createdAt = QStringLiteral("2024-03-05T09:%1:00.000").arg(minute++);
        order.updatedAt = order.createdAt;
        // This is the row key, as the shift gets no back-end id during the test.
        order.shiftId = shift.id;
        test::await(orders.saveOrder(order));
        // Saving an order leaves the drawer alone, so the test adds paid cash itself: 1200 + 400 +
        // 1160 = 2760 on top of the 5000.
        if (order.paymentMethod == QLatin1String("cash") && order.paymentStatus == QLatin1String("paid")) {
            test::await(_shifts->updateShiftCashDrawer(sale.total));
        }
    }
    test::await(_shifts->recordCashDropLocally(QStringLiteral("paid_in"), 300));
    test::await(_shifts->recordCashDropLocally(QStringLiteral("paid_out"), 100));
    // Voiding sets both statuses but moves no cash, so the 400 are taken back out by a separate
    // call.
    test::await(
        orders.updateOrderStatus(QStringLiteral("void-1"), QStringLiteral("voided"), QStringLiteral("canceled")));
    test::await(_shifts->updateShiftCashDrawer(-400));
    // nullopt leaves the order status as it is. The refund follows from refunded_qty 2 of 4: 2 x
    // 250 = 500, plus 16 % tax of 80, gives 580, the same sum that leaves the drawer next.
    test::await(orders.updateOrderStatus(
        QStringLiteral("refund-1"), QStringLiteral("partially_refunded"), std::nullopt,
        QStringLiteral(R"([{"name":"Chicken Karahi","price":250,"quantity":4,"refunded_qty":2}])")));
    test::await(_shifts->updateShiftCashDrawer(-580));

    // The record derives cash sales from the drawer, 6980 - 5000 - 300 + 100 = 1780, while the X
    // report adds them up from the orders. Both have to arrive at the same figure, which fails if
    // a drawer call above is left out.
    const auto active = test::await(_shifts->getActiveShift());
    ASSERT_TRUE(active.has_value());
    EXPECT_EQ(active->expectedCash, 6980.0);
    EXPECT_EQ(active->cashSales, 1780.0);
    EXPECT_EQ(active->unsettledCount, 1);
    EXPECT_EQ(active->unsettledTotal, 300.0);

    // Compared as a whole, so fields not set here have to keep their defaults, the cash given back
    // for other shifts among them. The six orders include the voided and the unpaid one.
    XReportData x;
    x.shiftId = shift.id;
    x.cashierName = QStringLiteral("Bilal Ahmed");
    x.auditedByName = QStringLiteral("Manager (Offline)");
    x.businessDate = QStringLiteral("2024-03-05");
    x.openedAt = openedAtText;
    x.openingFloat = 5000;
    x.paidIn = 300;
    x.paidOut = 100;
    x.cashSales = 1780;
    x.digitalSales = 850;
    x.khataSales = 600;
    x.expectedCash = 6980;
    x.isOffline = true;
    x.totalOrders = 6;
    x.voidOrdersCount = 1;
    x.voidOrdersAmount = 400;
    x.refundOrdersCount = 1;
    x.refundOrdersAmount = 580;
    x.discountOrdersCount = 1;
    x.discountOrdersAmount = 50;
    EXPECT_EQ(test::await(_shifts->getXReportLocally(*active)), x);

    // 5000 + 1000 + 500 + 3 x 100 + 50 = 6850. The repository gets that sum as a separate
    // argument, and the counts are stored as given, zeros and key order included.
    const Json blindCount = {{"5000", 1}, {"1000", 1}, {"500", 1}, {"100", 3},
                             {"50", 1},   {"20", 0},   {"10", 0},  {"coins", 0}};
    // The closing time is passed in and differs from the clock, which still stands at 10:00, so a
    // close stamped from the clock would show up in closedAt.
    const CloseShiftResult closed =
        test::await(_shifts->closeShiftLocally(QStringLiteral("2024-03-05T22:00:00.000"), blindCount, 6850));

    ZReportData z;
    z.shiftId = shift.id;
    z.cashierName = QStringLiteral("Bilal Ahmed");
    z.businessDate = QStringLiteral("2024-03-05");
    z.openedAt = openedAtText;
    z.closedAt = QStringLiteral("2024-03-05T22:00:00.000");
    z.openingFloat = 5000;
    z.paidIn = 300;
    z.paidOut = 100;
    z.cashSales = 1780;
    z.digitalSales = 850;
    z.khataSales = 600;
    z.expectedCash = 6980;
    z.actualCash = 6850;
    // Counted minus expected, 6850 - 6980, so a shortage is negative.
    z.cashVariance = -130;
    z.isOffline = true;
    CloseShiftResult expectedClose;
    expectedClose.success = true;
    expectedClose.zReport = z;
    expectedClose.message = QStringLiteral("Shift closed offline. Reconciliation queued for sync.");
    EXPECT_EQ(closed, expectedClose);

    const SqlRow row = shiftRow(shift.id);
    EXPECT_EQ(row.value("status").toString(), QStringLiteral("closed"));
    EXPECT_EQ(row.value("closed_at").toString(), QStringLiteral("2024-03-05T22:00:00.000"));
    EXPECT_EQ(parsed(row.value("denominations_json")).dump(), blindCount.dump());
    EXPECT_EQ(row.value("is_synced").toInt(), 0);
    EXPECT_EQ(test::await(_shifts->getActiveShift()), std::nullopt);
}

} // namespace
