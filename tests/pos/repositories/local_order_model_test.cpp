/*
 * Checks how a stored order turns into lines, a refunded amount, summaries, details and a database
 * row, with no database involved. Apart from the two tests that read rows, each test starts from
 * orderWithLines(), overwrites the fields that matter and reads the result through the model's own
 * methods. The helpers after it build the lines expected from the JSON text. Tables of named cases
 * drive the parameterised suites, while exceptions, defaults and copying have tests of their own.
 * No state passes from one test to the next.
 */
#include "pos/repositories/local_order_model.h"

#include "pos/repositories/local_order_fixture.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Replaces only the lines; the other fields keep the fixture's values, such as the total of 232
// that later expectations count on. The text is stored unparsed, so broken JSON raises nothing
// here and fails, if at all, in the call under test.
LocalOrderModel orderWithLines(const char* itemsJson)
{
    LocalOrderModel order = test::makeOrder(QStringLiteral("ord_1_1"));
    order.itemsJson = QString::fromUtf8(itemsJson);
    return order;
}

// --- lines of a stored order ---------------------------------------------------

struct LineCase {
    // Becomes the suffix of the test's name, so it must be unique within the suite and hold only
    // letters, digits or underscores.
    const char* name;
    const char* itemsJson;
    qsizetype index; // of the line checked among the lines read
    OrderItemDetail expected;
};

// Sets the four fields the cases vary. The rest keep the defaults of OrderItemDetail, so comparing
// with this line also proves that missing keys leave those defaults alone.
OrderItemDetail line(Json id, qint64 orderMenuId, const char* name, const char* baseName)
{
    OrderItemDetail detail;
    detail.id = std::move(id);
    detail.orderMenuId = orderMenuId;
    detail.name = QString::fromUtf8(name);
    detail.baseName = QString::fromUtf8(baseName);
    return detail;
}

// Takes the line by value and returns the changed copy, so it can wrap line() inside a case. Id
// and number are separate arguments because a round can have the id 812 and still be number 1.
OrderItemDetail fired(OrderItemDetail detail, std::optional<qint64> batchId, std::optional<qint64> batchNumber)
{
    detail.orderBatchId = batchId;
    detail.batchNumber = batchNumber;
    return detail;
}

// Mirrors the JSON of the CartLine case value by value, so the two must change together. The round
// fields stay unset because is_fired is false there and both batch keys are null.
OrderItemDetail cartLine()
{
    OrderItemDetail detail = line(Json(7), 7, "Tea", "Tea");
    detail.lineId = QStringLiteral("l1");
    detail.price = 120.5;
    detail.quantity = 2;
    detail.refundedQty = 1;
    detail.isCustom = true;
    detail.comment = QStringLiteral("no sugar");
    // The positional values are option value id, quantity, name and price; the quantity 2 comes
    // before the name.
    detail.selectedOptions = {OrderItemOptionDetail{3, 2, QStringLiteral("Milk"), 10}};
    return detail;
}

class StoredLines : public ::testing::TestWithParam<LineCase> { };

TEST_P(StoredLines, ReadEveryWritersLinesWithTheirDefaults)
{
    const QList<OrderItemDetail> items = orderWithLines(GetParam().itemsJson).items();

    // Ends the test when too few lines were read, since QList::at() must not be given an index
    // past the end.
    ASSERT_GT(items.size(), GetParam().index);
    EXPECT_EQ(items.at(GetParam().index), GetParam().expected);
}

// In [1,"x",{}] the two non-objects are dropped, yet they count as positions: the empty object is
// third, so its id and menu id become 3. Without order_menu_id, menu_id 9 wins over id 4. A
// fractional 31.9 is cut to 31. One round key is enough to mark a line fired, and the gaps are
// filled: number 3 alone gives id 3 and number 3, id 812 alone gives number 1.
INSTANTIATE_TEST_SUITE_P(
    LocalOrderModel, StoredLines,
    ::testing::Values(
        LineCase{"CartLine",
                 R"([{"line_id":"l1","menu_id":7,"id":7,"name":"Tea","price":120.5,"quantity":2,"refunded_qty":1,)"
                 R"("is_custom":true,"comment":"no sugar","is_fired":false,"order_batch_id":null,"batch_number":null,)"
                 R"("selected_options":[{"option_value_id":3,"name":"Milk","price":10,"qty":2,"quantity":2}]}])",
                 0, cartLine()},
        LineCase{"MissingKeysAndNonMapsKeepingPositions", R"([1,"x",{}])", 0, line(Json(3), 0, "Item", "Item")},
        LineCase{"OrderMenuIdFallsBackToMenuIdThenId", R"([{"menu_id":9,"id":4,"name":"A","base_name":"B"}])", 0,
                 line(Json(4), 9, "A", "B")},
        LineCase{"TextIdKeptAsStored", R"([{"id":"x-1","order_menu_id":31.9}])", 0,
                 line(Json("x-1"), 31, "Item", "Item")},
        LineCase{"FiredFlagIsRoundOne", R"([{"id":1,"is_fired":true}])", 0,
                 fired(line(Json(1), 1, "Item", "Item"), 1, 1)},
        LineCase{"BatchNumberAloneMarksFired", R"([{"id":1,"batch_number":3}])", 0,
                 fired(line(Json(1), 1, "Item", "Item"), 3, 3)},
        LineCase{"BatchIdAloneMeansRoundOne", R"([{"id":1,"order_batch_id":812}])", 0,
                 fired(line(Json(1), 1, "Item", "Item"), 812, 1)}),
    [](const auto& testCase) { return testCase.param.name; });

// An option with nothing but its id gets quantity 1, an empty name and price 0. The text element
// beside it is skipped and does not fail the read.
TEST(LocalOrderModel, OptionsComeFromOptionsWhenSelectedOptionsAreMissing)
{
    const QList<OrderItemDetail> items =
        orderWithLines(R"([{"id":1,"options":[{"option_value_id":5},"junk"]}])").items();

    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first().selectedOptions, (QList<OrderItemOptionDetail>{OrderItemOptionDetail{5, 1, QString(), 0}}));
}

// The two failures differ: valid JSON that is no list is refused as invalid_argument, while broken
// JSON lets the parser's exception through. Summaries and details read the lines too, so their
// callers can meet that exception.
TEST(LocalOrderModel, EmptyOrNullLinesReadAsNoLinesAndOtherTextFails)
{
    EXPECT_TRUE(orderWithLines("[]").items().isEmpty());
    EXPECT_TRUE(orderWithLines("null").items().isEmpty());
    EXPECT_THROW(orderWithLines(R"({"id":1})").items(), std::invalid_argument);
    EXPECT_THROW(orderWithLines("[{").toOrderSummary(), Json::exception);
    EXPECT_THROW(orderWithLines("[{").toOrderDetail(), Json::exception);
}

// --- refunded amount -------------------------------------------------------------

struct RefundCase {
    const char* name;
    double subtotal;
    double tax;
    double total;
    const char* itemsJson;
    double expected;
    // Comes last and has a default, so cases without a discount can leave it out.
    double discount = 0;
};

class RefundedAmount : public ::testing::TestWithParam<RefundCase> { };

TEST_P(RefundedAmount, IsWhatWasPaidForTheRefundedUnitsWithinZeroAndTheTotal)
{
    LocalOrderModel order = orderWithLines(GetParam().itemsJson);
    order.subtotal = GetParam().subtotal;
    order.taxAmount = GetParam().tax;
    order.totalAmount = GetParam().total;
    order.discountAmount = GetParam().discount;

    // The comparison allows a few units in the last place, because the amounts pass through
    // divisions. The summary has to carry the same figure as the direct call.
    EXPECT_DOUBLE_EQ(order.refundedAmount(), GetParam().expected);
    EXPECT_DOUBLE_EQ(order.toOrderSummary().refundedAmount, GetParam().expected);
}

// WithTax: 2 times 20 is 40, and tax at 25/100 makes it 50. Ten units would give 250, which stops
// at the total of 125. A subtotal of 0 offers no rate, so 40 stays untaxed. DiscountTakenOff: 155
// of 1550 is 10 percent, so 350 drops to 315, and tax at 223.2/1395, or 16 percent, makes 365.4.
// RoundedToThePaisa: 24.68 with its share of tax is about 28.629, hence 28.63.
INSTANTIATE_TEST_SUITE_P(
    LocalOrderModel, RefundedAmount,
    ::testing::Values(
        RefundCase{"WithTax", 100, 25, 125, R"([{"price":20,"refunded_qty":2}])", 50},
        RefundCase{"ClampedAtTotal", 100, 25, 125, R"([{"price":20,"refunded_qty":10}])", 125},
        RefundCase{"NoTaxWithoutSubtotal", 0, 25, 125, R"([{"price":20,"refunded_qty":2},7])", 40},
        RefundCase{"NothingRefunded", 100, 25, 125, R"([{"price":20}])", 0},
        RefundCase{"NegativeTotal", 100, 25, -5, R"([{"price":20,"refunded_qty":2}])", 0},
        RefundCase{"DiscountTakenOff", 1550, 223.2, 1618.2, R"([{"price":350,"refunded_qty":1}])", 365.4, 155},
        RefundCase{"RoundedToThePaisa", 124.68, 19.95, 144.63, R"([{"price":12.34,"refunded_qty":2}])", 28.63}),
    [](const auto& testCase) { return testCase.param.name; });

// Here broken text counts as 0, whereas toOrderSummary() throws on it. A caller that needs to
// notice unreadable lines cannot rely on the refunded amount.
TEST(LocalOrderModel, UnreadableLinesHaveRefundedNothing)
{
    EXPECT_EQ(orderWithLines("{oops").refundedAmount(), 0);
}

// --- summaries and details -------------------------------------------------------

struct StatusCase {
    const char* name;
    const char* syncStatus;
    const char* orderStatus;
    const char* paymentStatus;
    const char* expected;
};

class SummaryStatus : public ::testing::TestWithParam<StatusCase> { };

TEST_P(SummaryStatus, NamesTheStateAndWhetherTheBackEndHasIt)
{
    LocalOrderModel order = orderWithLines("[]");
    order.syncStatus = QString::fromUtf8(GetParam().syncStatus);
    order.orderStatus = QString::fromUtf8(GetParam().orderStatus);
    order.paymentStatus = QString::fromUtf8(GetParam().paymentStatus);

    EXPECT_EQ(order.toOrderSummary().statusName, QString::fromUtf8(GetParam().expected));
}

// In the synced cases the name follows the order status: completed reads Completed even when the
// payment is voided. In the pending cases a voided or refunded payment decides instead, so the
// same completed order reads Voided, and the suffix [Offline] is added.
INSTANTIATE_TEST_SUITE_P(
    LocalOrderModel, SummaryStatus,
    ::testing::Values(StatusCase{"SyncedCompleted", "synced", "completed", "voided", "Completed"},
                      StatusCase{"SyncedInKitchen", "synced", "in_kitchen", "unpaid", "In Kitchen"},
                      StatusCase{"SyncedCanceled", "synced", "canceled", "paid", "Voided"},
                      StatusCase{"SyncedOpen", "synced", "open", "paid", "Received"},
                      StatusCase{"OfflineVoided", "pending", "completed", "voided", "Voided [Offline]"},
                      StatusCase{"OfflineRefunded", "pending", "completed", "refunded", "Refunded [Offline]"},
                      StatusCase{"OfflinePartlyRefunded", "pending", "completed", "partially_refunded",
                                 "Partially Refunded [Offline]"},
                      StatusCase{"OfflineUnpaid", "pending", "in_kitchen", "unpaid", "Kitchen Fired [Offline]"},
                      StatusCase{"OfflinePaid", "pending", "completed", "paid", "Completed [Offline]"}),
    [](const auto& testCase) { return testCase.param.name; });

TEST(LocalOrderModel, AnUnpaidOfflineOrderIsSummarisedAsOwingItsWholeTotal)
{
    LocalOrderModel order = orderWithLines(R"([{"id":7,"name":"Tea","price":100,"quantity":2}])");
    order.paymentStatus = QStringLiteral("unpaid");
    order.orderStatus = QStringLiteral("in_kitchen");
    order.amountTendered = 0;
    // A zero subtotal is filled in from the order's total, so the summary shows 232, not 0 and not
    // the 200 its single line adds up to.
    order.subtotal = 0;
    order.customerName = std::nullopt;
    order.customerPhone = std::nullopt;
    order.notes = QStringLiteral("T4");
    order.displayOrderId = QStringLiteral("#OFFLINE-3-101");

    const OrderSummary summary = order.toOrderSummary();

    EXPECT_EQ(summary.orderId, 0);
    EXPECT_EQ(summary.amountPaid, 0);
    EXPECT_EQ(summary.balanceDue, 232);
    EXPECT_EQ(summary.subtotal, 232);
    // A missing name gets a visible placeholder, while a missing phone number becomes empty text.
    EXPECT_EQ(summary.customerName, QStringLiteral("Walk-In"));
    EXPECT_EQ(summary.telephone, QString());
    EXPECT_EQ(summary.tableNumber, QStringLiteral("T4"));
    // Agrees with the middle part of #OFFLINE-3-101. The detail test uses #55, which has no such
    // part, and expects no terminal.
    EXPECT_EQ(summary.terminalId, 3);
    EXPECT_EQ(summary.dailySeq, 101);
    EXPECT_EQ(summary.clientUuid, QStringLiteral("ord_1_1"));
    EXPECT_EQ(summary.itemsJson, order.itemsJson);
    EXPECT_EQ(summary.items.size(), 1);
    EXPECT_EQ(summary.createdAt, QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
    EXPECT_EQ(summary.displayOrderNumber(), QStringLiteral("#OFFLINE-3-101"));
    EXPECT_TRUE(summary.isUnpaid());
}

TEST(LocalOrderModel, ADetailCarriesTotalsRowsCustomerBlockAndServerNumber)
{
    LocalOrderModel order = orderWithLines("[]");
    order.serverOrderId = 55;
    order.displayOrderId = QStringLiteral("#55");
    order.discountAmount = 20;
    // With no tendered amount recorded, this order still counts as paid in full: 232 paid and
    // nothing due.
    order.amountTendered = std::nullopt;
    order.customerName = QStringLiteral("Sana");
    order.syncStatus = QStringLiteral("synced");

    const OrderDetail detail = order.toOrderDetail();

    EXPECT_EQ(detail.orderId, 55);
    EXPECT_EQ(detail.amountPaid, 232);
    EXPECT_EQ(detail.balanceDue, 0);
    // Details have their own wording for the sync state, so this text differs from the status
    // names of the summaries.
    EXPECT_EQ(detail.statusName, QStringLiteral("Synced"));
    EXPECT_EQ(detail.terminalId, std::nullopt);
    // A missing phone turns into empty text here, but a missing table stays null.
    EXPECT_EQ(*detail.customer, Json::parse(R"({"name":"Sana","telephone":"","table_number":null})"));
    // Gathering the rows into one array lets a single comparison cover their number, order and
    // values. The discount row is negative, although discountAmount() returns it as a positive 20.
    Json totals = Json::array();
    for (const Json& row : detail.totals) {
        totals.push_back(row);
    }
    EXPECT_EQ(totals,
              Json::parse(R"([{"title":"Subtotal","code":"subtotal","value":200.0},)"
                          R"({"title":"Discount","code":"discount","value":-20.0},)"
                          R"({"title":"Tax","code":"tax","value":32.0},)"
                          R"({"title":"Total","code":"total","value":232.0}])"));
    EXPECT_EQ(detail.discountAmount(), 20);
    EXPECT_EQ(detail.customerName(), QStringLiteral("Sana"));

    order.discountAmount = 0;
    order.taxAmount = 0;
    order.syncStatus = QStringLiteral("pending");
    // A zero discount and a zero tax leave out their rows, so only Subtotal and Total remain.
    EXPECT_EQ(order.toOrderDetail().totals.size(), 2);
    EXPECT_EQ(order.toOrderDetail().statusName, QStringLiteral("Pending Sync"));
}

// --- rows -------------------------------------------------------------------------

TEST(LocalOrderModel, ReadsARowWithDefaultsRoundedMoneyAndTruncatedIntegers)
{
    // Mixes three situations: columns that are absent, a column that is present but null, and
    // numbers with more precision than the model keeps.
    const SqlRow row{{QStringLiteral("client_uuid"), QStringLiteral("ord_1_1")},
                     {QStringLiteral("created_at"), QStringLiteral("2024-03-05T09:00:00.000")},
                     {QStringLiteral("updated_at"), QStringLiteral("2024-03-05T09:00:00.000")},
                     {QStringLiteral("daily_seq"), 104.9},
                     {QStringLiteral("subtotal"), 10.006},
                     {QStringLiteral("amount_tendered"), 5.004},
                     {QStringLiteral("order_type"), QVariant()}};

    const LocalOrderModel order = LocalOrderModel::fromMap(row);

    // Counts are cut, so 104.9 gives 104. Money is rounded to two decimals: 10.006 gives 10.01 and
    // 5.004 gives 5.0.
    EXPECT_EQ(order.dailySeq, 104);
    EXPECT_EQ(order.subtotal, 10.01);
    EXPECT_EQ(order.amountTendered, 5.0);
    EXPECT_EQ(order.changeDue, std::nullopt);
    // This default is a fixed text; it is not built from the row's own daily_seq of 104.
    EXPECT_EQ(order.displayOrderId, QStringLiteral("#OFFLINE-101"));
    EXPECT_EQ(order.orderType, QStringLiteral("dinein"));
    EXPECT_EQ(order.orderStatus, QStringLiteral("open"));
    EXPECT_EQ(order.paymentStatus, QStringLiteral("unpaid"));
    EXPECT_EQ(order.paymentMethod, QStringLiteral("cash"));
    EXPECT_EQ(order.itemsJson, QStringLiteral("[]"));
    EXPECT_EQ(order.kitchenStatus, QStringLiteral("not_sent"));
    EXPECT_EQ(order.syncStatus, QStringLiteral("pending"));
    EXPECT_EQ(order.serverOrderId, std::nullopt);
    // Writing the order back yields the full set of columns although only seven were given. Adding
    // a column to the model means raising this count.
    EXPECT_EQ(order.toMap().size(), 29);
}

TEST(LocalOrderModel, ARowWithoutTextKeysOrTimesCannotBeRead)
{
    const SqlRow complete{{QStringLiteral("client_uuid"), QStringLiteral("ord_1_1")},
                          {QStringLiteral("created_at"), QStringLiteral("2024-03-05T09:00:00.000")},
                          {QStringLiteral("updated_at"), QStringLiteral("2024-03-05T09:00:00.000")}};
    // Each pass spoils one column of an otherwise complete row, so that column alone must cause
    // the failure. The number 42 could be converted to text but is refused as well: these columns
    // have to hold text.
    for (const char* column : {"client_uuid", "created_at", "updated_at"}) {
        SqlRow row = complete;
        row.insert(QString::fromUtf8(column), QVariant());
        EXPECT_THROW(LocalOrderModel::fromMap(row), std::invalid_argument) << column;
        row.insert(QString::fromUtf8(column), 42);
        EXPECT_THROW(LocalOrderModel::fromMap(row), std::invalid_argument) << column;
    }
}

TEST(LocalOrderModel, CopyWithReplacesOnlyTheGivenFields)
{
    const LocalOrderModel order = orderWithLines("[]");

    // Designated initialisers must follow the order in which the fields are declared, and a field
    // left out counts as not given.
    const LocalOrderModel copy = order.copyWith(
        {.itemsJson = QStringLiteral("[1]"), .totalAmount = 300, .kitchenStatus = QStringLiteral("sent")});

    // Comparing whole orders also catches a field that the copy lost or changed without being
    // asked.
    LocalOrderModel expected = order;
    expected.itemsJson = QStringLiteral("[1]");
    expected.totalAmount = 300;
    expected.kitchenStatus = QStringLiteral("sent");
    EXPECT_EQ(copy, expected);
}

} // namespace
