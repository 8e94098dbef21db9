/*
 * Tests how a list of back end order summaries is merged into the local orders table. A typical
 * test stores the terminal's own order, optionally queues outbox work, merges summaries through
 * the repository and reads the row back. An order that has no local row is looked up as "srv_"
 * plus its server id, or by its client key when the summary carries one. The parameterised suites
 * cover discounts, queued work, statuses and terminals.
 */
#include "pos/repositories/server_order_merge.h"

#include "core/models/x_report_data.h"
#include "core/storage/database_error.h"
#include "pos/repositories/local_order_fixture.h"
#include "pos/repositories/local_shift_repository.h"
#include "support/await.h"
#include "support/qstring_printer.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using test::await;
using test::makeOrder;

// The figures agree with one another: 200 + 32 = 232 with no discount. A test changes only the
// fields it is about, so any other difference in the row comes from the merge. Daily number,
// lines, shift and terminal are left unset.
OrderSummary paidSummary(qint64 orderId, std::optional<QString> clientUuid = std::nullopt)
{
    OrderSummary summary;
    summary.orderId = orderId;
    summary.clientUuid = std::move(clientUuid);
    summary.total = 232;
    summary.subtotal = 200;
    summary.taxAmount = 32;
    summary.amountPaid = 240;
    summary.balanceDue = 8;
    summary.orderType = QStringLiteral("dinein");
    summary.paymentStatus = QStringLiteral("paid");
    summary.paymentMethod = QStringLiteral("card");
    summary.statusName = QStringLiteral("Completed");
    summary.customerName = QStringLiteral("Sana");
    summary.telephone = QStringLiteral("03001234567");
    summary.tableNumber = QStringLiteral("T9");
    summary.createdAt = QDateTime(QDate(2024, 3, 5), QTime(8, 30));
    return summary;
}

class ServerOrderMergeTest : public test::LocalOrderFixture {
protected:
    // Waits for the merge to finish and lets its exception through, which the failure test relies
    // on.
    void merge(const QList<OrderSummary>& summaries) { await(_repository->upsertRemoteOrders(summaries)); }

    // The terminal's own voided order, known to the back end as 55.
    void storeVoidedOrder(std::optional<qint64> serverOrderId = 55)
    {
        // These statuses contradict paidSummary's paid and completed, so a test can tell which
        // side won.
        LocalOrderModel order = makeOrder(QStringLiteral("ord_1_1"));
        order.serverOrderId = serverOrderId;
        order.orderStatus = QStringLiteral("canceled");
        order.paymentStatus = QStringLiteral("voided");
        store(order);
    }

    QString column(const QString& key, const char* name)
    {
        // The row must exist, as the lookup is dereferenced unchecked. A NULL column reads as
        // empty text.
        return orderRow(key)->value(QString::fromUtf8(name)).toString();
    }
};

TEST_F(ServerOrderMergeTest, AnEmptyListLeavesTheDatabaseUnopened)
{
    merge({});

    // The database file is created on first use, so its absence shows that the empty list returned
    // before any database work.
    EXPECT_FALSE(QFile::exists(QDir(_folder.appDataPath()).filePath(QStringLiteral("databases/kestro_pos_local.db"))));
}

TEST_F(ServerOrderMergeTest, AnUnknownServerOrderBecomesASyncedServerRow)
{
    // Moves the clock off its start, so that updated_at (10:00:05) can only come from the clock at
    // the merge, while created_at (08:30) comes from the summary.
    _clock.advanceMs(5000);
    OrderSummary summary = paidSummary(55);
    // With no lines text in the summary, items_json has to be built from this parsed line.
    summary.items = {OrderItemDetail{}};

    merge({summary});

    const auto row = orderRow(QStringLiteral("srv_55"));
    ASSERT_TRUE(row);
    // Some columns are derived: with no daily number the server id 55 stands in, "#55" is built
    // from the same id, the balance of 8 becomes change_due, and the table number lands in notes.
    const SqlRow expected{{"client_uuid", "srv_55"},
                          {"server_order_id", 55},
                          {"daily_seq", 55},
                          {"display_order_id", "#55"},
                          {"order_type", "dinein"},
                          {"order_status", "completed"},
                          {"payment_status", "paid"},
                          {"payment_method", "card"},
                          {"customer_id", QVariant()},
                          {"customer_client_uuid", QVariant()},
                          {"customer_name", "Sana"},
                          {"customer_phone", "03001234567"},
                          {"subtotal", 200.0},
                          {"tax_amount", 32.0},
                          {"discount_amount", 0.0},
                          {"total_amount", 232.0},
                          {"amount_tendered", 240.0},
                          {"change_due", 8.0},
                          {"items_json", QString::fromStdString(Json::array({OrderItemDetail{}.toJson()}).dump())},
                          {"payments_json", QVariant()},
                          {"kitchen_status", "not_sent"},
                          {"notes", "T9"},
                          {"created_at", "2024-03-05T08:30:00.000"},
                          {"updated_at", "2024-03-05T10:00:05.000"},
                          {"sync_status", "synced"},
                          {"shift_id", QVariant()}};
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        EXPECT_EQ(row->value(it.key()).toString(), it.value().toString()) << it.key().toStdString();
        // Text comparison alone would take NULL for an empty string, so nullness is compared as
        // well.
        EXPECT_EQ(row->value(it.key()).isNull(), it.value().isNull()) << it.key().toStdString();
    }
}

TEST_F(ServerOrderMergeTest, TheTerminalsOwnRowTakesTheServerIdAndNumberAndItsTwinGoes)
{
    // Gives the row values the summary lacks or contradicts, to show column by column which side
    // is kept.
    LocalOrderModel own = makeOrder(QStringLiteral("ord_1_1"));
    own.customerId = 9;
    own.customerClientUuid = QStringLiteral("c-9");
    own.discountAmount = 20;
    own.kitchenStatus = QStringLiteral("sent");
    own.shiftId = 3;
    own.dailySeq = 104;
    own.displayOrderId = QStringLiteral("#OFFLINE-1-104");
    store(own);
    // The twin stands for the same order under its server key, as a merge without the client key
    // would have stored it. Left in place, it would count the order twice.
    store(makeOrder(QStringLiteral("srv_55")));

    merge({paidSummary(55, QStringLiteral("ord_1_1"))});

    const auto row = orderRow(QStringLiteral("ord_1_1"));
    EXPECT_EQ(row->value("server_order_id").toLongLong(), 55);
    EXPECT_EQ(row->value("display_order_id").toString(), QStringLiteral("#55"));
    // The summary carries no daily number. The server id is a fallback for new rows only, so 104
    // stays.
    EXPECT_EQ(row->value("daily_seq").toLongLong(), 104);
    EXPECT_EQ(row->value("sync_status").toString(), QStringLiteral("synced"));
    EXPECT_EQ(row->value("customer_id").toLongLong(), 9);
    EXPECT_EQ(row->value("customer_client_uuid").toString(), QStringLiteral("c-9"));
    EXPECT_EQ(row->value("discount_amount").toDouble(), 0); // the back end's, with its subtotal, tax and total
    EXPECT_EQ(row->value("kitchen_status").toString(), QStringLiteral("sent"));
    EXPECT_EQ(row->value("shift_id").toLongLong(), 3);
    // The summary says 08:30, but the row keeps its own creation time.
    EXPECT_EQ(row->value("created_at").toString(), QStringLiteral("2024-03-05T09:00:00.000"));
    EXPECT_EQ(row->value("items_json").toString(), own.itemsJson);
    EXPECT_FALSE(orderRow(QStringLiteral("srv_55")));
}

TEST_F(ServerOrderMergeTest, MergingTheSameOrderTwiceUpdatesOneRow)
{
    merge({paidSummary(55)});
    OrderSummary later = paidSummary(55);
    later.total = 300;
    // A daily number the back end does send replaces the earlier fallback of 55.
    later.dailySeq = 7;

    merge({later});

    // The second merge must find the row by its server key, since the summary has no client key.
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM local_orders")).size(), 1);
    EXPECT_EQ(orderRow(QStringLiteral("srv_55"))->value("total_amount").toDouble(), 300);
    EXPECT_EQ(orderRow(QStringLiteral("srv_55"))->value("daily_seq").toLongLong(), 7);
}

struct MergedDiscountCase {
    const char* name;
    const char* figures; // of the back end's summary
    // Where the summary carries no discount it is subtotal + tax - total: 1550 + 223.2 - 1618.2 =
    // 155, and 199 + 28.66 - 207.76 = 19.9. A negative result (200 + 32 - 240 = -8) or a missing
    // subtotal gives 0. A carried 0 stands even where the figures differ by 0.01, as in 199 +
    // 31.84 - 230.83.
    double discount;
};

class MergedDiscounts : public ServerOrderMergeTest, public ::testing::WithParamInterface<MergedDiscountCase> { };

// A refund of a merged order gives back what was paid only when the row holds
// the discount that was taken off: the order sold on another terminal is
// inserted with it, and the terminal's own row (priced with a discount of 20)
// takes the back end's figure.
TEST_P(MergedDiscounts, ComeWithTheBackEndsFigures)
{
    LocalOrderModel own = makeOrder(QStringLiteral("ord_1_1"));
    // The own row needs a server id other than 55, or both summaries would describe one order.
    own.serverOrderId = 56;
    own.discountAmount = 20;
    store(own);
    // The same figures are parsed twice under different ids, so one merge covers both the insert
    // and the update path.
    Json elsewhere = Json::parse(GetParam().figures);
    elsewhere["order_id"] = 55;
    Json ownOrder = Json::parse(GetParam().figures);
    ownOrder["order_id"] = 56;
    ownOrder["client_uuid"] = "ord_1_1";

    merge({OrderSummary::fromJson(elsewhere), OrderSummary::fromJson(ownOrder)});

    EXPECT_EQ(orderRow(QStringLiteral("srv_55"))->value("discount_amount").toDouble(), GetParam().discount);
    EXPECT_EQ(orderRow(QStringLiteral("ord_1_1"))->value("discount_amount").toDouble(), GetParam().discount);
}

// SAVE10 on 1550 with 16 % tax: 1618.20. Kebabs and raita: 199 less 19.90
// plus 16 % tax.
INSTANTIATE_TEST_SUITE_P(
    ServerOrderMerge, MergedDiscounts,
    ::testing::Values(
        MergedDiscountCase{"Carried", R"({"subtotal":1550,"discount_amount":155,"tax_amount":223.2,"total":1618.2})",
                           155},
        MergedDiscountCase{"CarriedWinsOverThePaisaOfRounding",
                           R"({"subtotal":199,"discount_amount":0,"tax_amount":31.84,"total":230.83})", 0},
        MergedDiscountCase{"WorkedOutFromTheFigures", R"({"subtotal":1550,"tax_amount":223.2,"total":1618.2})", 155},
        MergedDiscountCase{"WorkedOutToThePaisa", R"({"subtotal":199,"tax_amount":28.66,"total":207.76})", 19.9},
        MergedDiscountCase{"NothingTakenOff", R"({"subtotal":200,"tax_amount":32,"total":232})", 0},
        MergedDiscountCase{"ATotalAboveSubtotalAndTax", R"({"subtotal":200,"tax_amount":32,"total":240})", 0},
        MergedDiscountCase{"NoSubtotalOfItsOwn", R"({"tax_amount":32,"total":232})", 0}),
    [](const auto& testCase) { return testCase.param.name; });

struct QueuedWorkCase {
    const char* name;
    const char* clientUuid;
    const char* status;
    const char* payload;
    // Whether the row keeps its local statuses, lines and shift.
    bool isProtected;
};

class QueuedWork : public ServerOrderMergeTest, public ::testing::WithParamInterface<QueuedWorkCase> { };

// The lines too: a refund or round on its way is in the stored lines only,
// and the back end's would lose it from the shift's offline figures.
TEST_P(QueuedWork, KeepsLocalStatusesLinesAndShiftOnlyWhileWorkNamingTheOrderIsOnItsWay)
{
    storeVoidedOrder();
    insertOutboxRow(QString::fromUtf8(GetParam().clientUuid), QStringLiteral("order_void"),
                    QString::fromUtf8(GetParam().payload), QString::fromUtf8(GetParam().status));
    // Read before the merge, which may overwrite the column.
    const QString storedLines = column("ord_1_1", "items_json");
    OrderSummary summary = paidSummary(55, QStringLiteral("ord_1_1"));
    // This text differs from the stored lines, so the later check can tell which of the two was
    // kept.
    summary.itemsJson = QStringLiteral(R"([{"id":7,"order_menu_id":5001,"quantity":2,"refunded_qty":0}])");
    summary.shiftId = 42;
    merge({summary});

    const bool isProtected = GetParam().isProtected;
    EXPECT_EQ(column("ord_1_1", "order_status"),
              isProtected ? QStringLiteral("canceled") : QStringLiteral("completed"));
    EXPECT_EQ(column("ord_1_1", "payment_status"), isProtected ? QStringLiteral("voided") : QStringLiteral("paid"));
    // A protected row is marked pending rather than synced, because its statuses still differ from
    // the back end's.
    EXPECT_EQ(column("ord_1_1", "sync_status"), isProtected ? QStringLiteral("pending") : QStringLiteral("synced"));
    EXPECT_EQ(column("ord_1_1", "items_json"), isProtected ? storedLines : *summary.itemsJson);
    // A protected row leaves this column NULL, which reads as the empty string expected here.
    EXPECT_EQ(column("ord_1_1", "server_shift_id"), isProtected ? QString() : QStringLiteral("42"));
    // Figures follow the back end either way.
    EXPECT_EQ(column("ord_1_1", "display_order_id"), QStringLiteral("#55"));
    EXPECT_EQ(column("ord_1_1", "customer_name"), QStringLiteral("Sana"));
}

// The first seven cases protect the row: work that is pending, syncing or failed, naming the order
// by server id (also nested), by either row key, or by client key in the payload. The next three
// name it correctly but have a status that is no longer on its way. The last five are near misses
// that loose text matching would accept: 550 begins with 55, sub_order_id ends in order_id, and in
// an SQL LIKE pattern an underscore matches any character and ASCII letter case is ignored.
INSTANTIATE_TEST_SUITE_P(
    ServerOrderMerge, QueuedWork,
    ::testing::Values(
        QueuedWorkCase{"PendingByOrderId", "void_ord_1_1", "pending", R"({"order_id":55,"reason_note":"x"})", true},
        QueuedWorkCase{"SyncingByOrderId", "void_ord_1_1", "syncing", R"({"order_id":55})", true},
        QueuedWorkCase{"FailedByOrderId", "void_ord_1_1", "failed", R"({"order_id":55})", true},
        QueuedWorkCase{"NestedOrderId", "void_ord_1_1", "pending", R"({"order":{"order_id":55}})", true},
        QueuedWorkCase{"ByRowKey", "ord_1_1", "pending", R"({})", true},
        QueuedWorkCase{"ByServerKey", "srv_55", "pending", R"({})", true},
        QueuedWorkCase{"ByOrderClientUuid", "refund_ord_1_1_1", "pending", R"({"order_client_uuid":"ord_1_1"})", true},
        QueuedWorkCase{"Synced", "void_ord_1_1", "synced", R"({"order_id":55})", false},
        QueuedWorkCase{"DeadLetter", "void_ord_1_1", "dead_letter", R"({"order_id":55})", false},
        QueuedWorkCase{"Canceled", "void_ord_1_1", "canceled", R"({"order_id":55})", false},
        QueuedWorkCase{"LongerOrderId", "void_ord_x", "pending", R"({"order_id":550})", false},
        QueuedWorkCase{"OrderIdUnderAnotherKey", "void_ord_x", "pending", R"({"sub_order_id":55})", false},
        QueuedWorkCase{"UnderscoresAreNoWildcards", "refund_x", "pending", R"({"order_client_uuid":"ordX1X1"})", false},
        QueuedWorkCase{"LetterCaseCounts", "refund_x", "pending", R"({"order_client_uuid":"ORD_1_1"})", false},
        QueuedWorkCase{"LongerClientKey", "refund_x", "pending", R"({"order_client_uuid":"ord_1_10"})", false}),
    [](const auto& testCase) { return testCase.param.name; });

TEST_F(ServerOrderMergeTest, OnceTheQueuedWorkIsDeliveredTheNextMergeTakesTheBackEndsStatuses)
{
    storeVoidedOrder();
    insertOutboxRow(QStringLiteral("void_ord_1_1"), QStringLiteral("order_void"), QStringLiteral(R"({"order_id":55})"));
    OrderSummary voided = paidSummary(55, QStringLiteral("ord_1_1"));
    merge({voided});
    // Makes sure the protection was in force first. Otherwise the final checks would pass without
    // showing that delivery lifted it.
    ASSERT_EQ(column("ord_1_1", "sync_status"), QStringLiteral("pending"));

    // Stands in for delivery: the outbox row stays, so its status alone must end the protection.
    exec(QStringLiteral("UPDATE pos_outbox SET status = 'synced'"));
    voided.paymentStatus = QStringLiteral("voided");
    voided.statusName = QStringLiteral("Voided");
    merge({voided});

    // A voided order is neither paid nor unpaid, so its local status is open, not the canceled the
    // terminal had set.
    EXPECT_EQ(column("ord_1_1", "order_status"), QStringLiteral("open"));
    EXPECT_EQ(column("ord_1_1", "payment_status"), QStringLiteral("voided"));
    EXPECT_EQ(column("ord_1_1", "sync_status"), QStringLiteral("synced"));
}

TEST_F(ServerOrderMergeTest, WorkForAnOrderWithoutServerIdDoesNotProtectOtherUnnumberedOrders)
{
    // The order has no server id, the queued payload says 0 and the summary below says 0. If 0
    // were matched like a real id, the work queued for ord_2_2 would protect ord_1_1 too.
    storeVoidedOrder(std::nullopt);
    insertOutboxRow(QStringLiteral("fire_ord_2_2_2"), QStringLiteral("order_fire"),
                    QStringLiteral(R"({"order_id":0})"));

    merge({paidSummary(0, QStringLiteral("ord_1_1"))});

    // The back end's status is taken, so the queued work was not matched to this row.
    EXPECT_EQ(column("ord_1_1", "payment_status"), QStringLiteral("paid"));
    EXPECT_EQ(column("ord_1_1", "sync_status"), QStringLiteral("synced"));
}

struct LocalStatusCase {
    const char* name;
    const char* paymentStatus;
    const char* statusName;
    // Measured against paidSummary's total of 232: an equal amount is a full refund.
    double refundedAmount;
    // Unset leaves the decision to the payment status; true makes the order unpaid whatever that
    // status says.
    std::optional<bool> unpaidFlag;
    const char* expected;
};

class LocalStatus : public ServerOrderMergeTest, public ::testing::WithParamInterface<LocalStatusCase> { };

TEST_P(LocalStatus, FollowsTheSummarysStatusTests)
{
    OrderSummary summary = paidSummary(55);
    summary.paymentStatus = QString::fromUtf8(GetParam().paymentStatus);
    summary.statusName = QString::fromUtf8(GetParam().statusName);
    summary.refundedAmount = GetParam().refundedAmount;
    summary.unpaidFlag = GetParam().unpaidFlag;

    merge({summary});

    EXPECT_EQ(column("srv_55", "order_status"), QString::fromUtf8(GetParam().expected));
}

// Completed needs a paid order that is neither voided nor fully refunded, and an unpaid order is
// in_kitchen. What fits neither is open: the voided one, the one refunded 232 of 232, and the one
// refunded 50 of 232.
INSTANTIATE_TEST_SUITE_P(
    ServerOrderMerge, LocalStatus,
    ::testing::Values(LocalStatusCase{"Paid", "paid", "Completed", 0, std::nullopt, "completed"},
                      LocalStatusCase{"PaidButVoided", "paid", "Voided", 0, std::nullopt, "open"},
                      LocalStatusCase{"PaidButFullyRefunded", "paid", "Completed", 232, std::nullopt, "open"},
                      LocalStatusCase{"Unpaid", "unpaid", "In Kitchen", 0, std::nullopt, "in_kitchen"},
                      LocalStatusCase{"UnpaidFlagWins", "paid_partially", "Received", 0, true, "in_kitchen"},
                      LocalStatusCase{"PartiallyRefunded", "partially_refunded", "Completed", 50, std::nullopt,
                                      "open"}),
    [](const auto& testCase) { return testCase.param.name; });

TEST_F(ServerOrderMergeTest, KeepsWhatTheSummaryDoesNotCarry)
{
    LocalOrderModel own = makeOrder(QStringLiteral("ord_1_1"));
    own.serverOrderId = 55;
    own.dailySeq = 104;
    own.notes = QStringLiteral("T4");
    store(own);
    // Order id 0 means the summary has no server id, so the row is found by client key and its
    // stored 55 must not be overwritten with 0.
    OrderSummary bare = paidSummary(0, QStringLiteral("ord_1_1"));
    bare.tableNumber = std::nullopt;
    // An empty list counts as no lines at all. Taking it literally would wipe the stored lines.
    bare.itemsJson = QStringLiteral("[]");

    merge({bare});

    EXPECT_EQ(column("ord_1_1", "items_json"), own.itemsJson);
    EXPECT_EQ(column("ord_1_1", "daily_seq"), QStringLiteral("104"));
    EXPECT_EQ(column("ord_1_1", "notes"), QStringLiteral("T4"));
    EXPECT_EQ(column("ord_1_1", "server_order_id"), QStringLiteral("55"));
}

TEST_F(ServerOrderMergeTest, TakesTheBackEndsLinesTextOrParsedLinesButNeverTextThatIsNoList)
{
    store(makeOrder(QStringLiteral("ord_1_1")));
    store(makeOrder(QStringLiteral("ord_2_2")));
    OrderSummary withText = paidSummary(55, QStringLiteral("ord_1_1"));
    withText.itemsJson = QStringLiteral(R"([{"id":1}])");
    OrderSummary withBrokenText = paidSummary(56, QStringLiteral("ord_2_2"));
    // Text that does not parse as a list falls through to the parsed lines set next, and those are
    // what the row must hold.
    withBrokenText.itemsJson = QStringLiteral("<html>");
    withBrokenText.items = {OrderItemDetail{}};

    // Both orders go in one list, so the broken text must not hold up the good one either.
    merge({withText, withBrokenText});

    EXPECT_EQ(column("ord_1_1", "items_json"), QStringLiteral(R"([{"id":1}])"));
    EXPECT_EQ(column("ord_2_2", "items_json"),
              QString::fromStdString(Json::array({OrderItemDetail{}.toJson()}).dump()));
}

TEST_F(ServerOrderMergeTest, AFailureAppliesNoSummaryOfTheList)
{
    // The trigger refuses only srv_99, the second summary, so the first has nothing of its own to
    // fail on.
    exec(QStringLiteral("CREATE TRIGGER refuse_99 BEFORE INSERT ON local_orders WHEN NEW.client_uuid = 'srv_99' "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));

    EXPECT_THROW(merge({paidSummary(55), paidSummary(99)}), DatabaseError);

    // Order 55 is valid and listed first. It would remain if summaries were committed one by one,
    // so an empty table shows that the whole list is a single transaction.
    EXPECT_TRUE(rows(QStringLiteral("SELECT * FROM local_orders")).isEmpty());
}

// Another terminal's cash sale, made while this terminal's shift is open, is
// pulled in with the shift the back end filed it under; this shift's offline
// X counts only its own sale.
TEST_F(ServerOrderMergeTest, AnOrderOfAnotherTerminalsShiftStaysOutOfThisShiftsOfflineReport)
{
    LocalShiftRepository shifts(_database, *_sealer, _clock);
    // The shift opens at 09:00, before the other terminal's 09:30 sale, so time alone would place
    // that sale inside it.
    const ShiftSummary shift =
        await(shifts.openShiftLocally(QStringLiteral("2024-03-05T09:00:00.000"), QStringLiteral("shift_uuid_here"), 7,
                                      QStringLiteral("Bilal Ahmed"), 5000));
    LocalOrderModel own = makeOrder(QStringLiteral("ord_here"));
    own.paymentMethod = QStringLiteral("cash");
    own.paymentStatus = QStringLiteral("paid");
    own.totalAmount = 232;
    // The own sale is tied to the shift by its local id.
    own.shiftId = shift.id;
    store(own);
    OrderSummary elsewhere = paidSummary(57, QStringLiteral("ord_elsewhere"));
    // Cash like the own sale, and for the same 232, so counting it by mistake would change both
    // the number of orders and the cash figure.
    elsewhere.paymentMethod = QStringLiteral("cash");
    elsewhere.createdAt = QDateTime(QDate(2024, 3, 5), QTime(9, 30));
    elsewhere.shiftId = 42;

    merge({elsewhere});

    // The inserted row carries the back end's shift number, which is what keeps it out of the
    // local shift.
    EXPECT_EQ(column(QStringLiteral("ord_elsewhere"), "shift_id"), QStringLiteral("42"));
    const XReportData report = await(shifts.getXReportLocally(shift));
    EXPECT_EQ(report.totalOrders, 1);
    // Counting both sales would give 2 orders and 464.
    EXPECT_EQ(report.cashSales, 232.0);
}

// The terminal the back end names for an order is kept when it is another
// one; a later list that names none leaves the row as it was.
struct MergedTerminalCase {
    const char* name;
    // Kept as text because the stored id need not be a number, as with "TERM-01".
    const char* thisTerminal;                    // the paired terminal's id
    std::optional<qint64> earlierListedTerminal; // named by a list merged before, if any
    std::optional<qint64> listedTerminal;
    // Unset when the order belongs to this terminal or when no other terminal is known.
    std::optional<qint64> expectedOtherTerminal;
};

class MergedTerminals : public ServerOrderMergeTest, public ::testing::WithParamInterface<MergedTerminalCase> { };

TEST_P(MergedTerminals, KeepTheOtherTerminalTheBackEndNames)
{
    // Must be stored before the first merge, which needs it to tell this terminal from another.
    await(_preferences->setString(QStringLiteral("pos_terminal_id"), QString::fromUtf8(GetParam().thisTerminal)));
    OrderSummary summary = paidSummary(57, QStringLiteral("ord_listed"));
    if (const std::optional<qint64> earlier = GetParam().earlierListedTerminal) {
        summary.terminalId = earlier;
        merge({summary});
    }
    // Assigned even when unset, so the earlier terminal does not linger in the summary. If it
    // survives in the row, the merge kept it.
    summary.terminalId = GetParam().listedTerminal;

    merge({summary});

    const QVariant stored = orderRow(QStringLiteral("ord_listed"))->value(QStringLiteral("other_terminal_id"));
    // NULL is turned into an unset optional first, as toLongLong would read it as terminal 0.
    EXPECT_EQ(stored.isNull() ? std::nullopt : std::optional<qint64>(stored.toLongLong()),
              GetParam().expectedOtherTerminal);
}

// A list naming this terminal clears an earlier 2, while a list naming none keeps it. With
// "TERM-01" there is no number to compare the listed 2 with, so nothing is recorded.
INSTANTIATE_TEST_SUITE_P(
    ServerOrderMerge, MergedTerminals,
    ::testing::Values(MergedTerminalCase{"AnotherTerminal", "1", std::nullopt, 2, 2},
                      MergedTerminalCase{"ThisTerminal", "1", std::nullopt, 1, std::nullopt},
                      MergedTerminalCase{"NoTerminal", "1", std::nullopt, std::nullopt, std::nullopt},
                      MergedTerminalCase{"NoTerminalKeepsTheEarlierOne", "1", 2, std::nullopt, 2},
                      MergedTerminalCase{"ThisTerminalClearsTheEarlierOne", "1", 2, 1, std::nullopt},
                      MergedTerminalCase{"ThisTerminalUnnumbered", "TERM-01", std::nullopt, 2, std::nullopt}),
    [](const auto& testCase) { return testCase.param.name; });

TEST_F(ServerOrderMergeTest, ASummaryWithNeitherServerIdNorClientKeyIsSkipped)
{
    // Id 0 without a client key leaves nothing to build a row key from. The valid summary comes
    // second, to show that the skipped one neither stops the merge nor fails it.
    merge({paidSummary(0), paidSummary(56)});

    EXPECT_EQ(rows(QStringLiteral("SELECT client_uuid FROM local_orders")).size(), 1);
    EXPECT_TRUE(orderRow(QStringLiteral("srv_56")));
}

} // namespace
