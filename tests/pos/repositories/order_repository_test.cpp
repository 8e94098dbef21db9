/*
 * Runs an order repository against a real local database and a scripted back end, then checks what
 * it returned, stored, queued and sent. A test seeds shifts, customers and orders through the
 * fixture, scripts replies in the order the calls will take them, awaits one or more repository
 * calls and reads the rows back. Where no reply is scripted, a submission or settlement ends as an
 * offline result, which is how the offline paths are reached. The drawer, a customer's credit, the
 * order row and the outbox row are checked together, because one action moves them together.
 * Tables of cases drive the parameterised suites; single scenarios stand as plain tests between
 * them.
 */
#include "pos/repositories/order_repository.h"

#include "core/api/api_exception.h"
#include "core/storage/database_error.h"
#include "core/utils/money.h"
#include "pos/repositories/order_refused.h"
#include "pos/repositories/order_repository_fixture.h"
#include "pos/repositories/param_case_name.h"
#include "pos/repositories/refused_queue.h"
#include "pos/repositories/scripted_api_client.h"
#include "support/await.h"
#include "support/failure_of.h"
#include "support/qstring_printer.h"

#include <QMap>

#include <gtest/gtest.h>

namespace {

// Equal to the default key of the fixture's sale(), so order(saleKey) and outbox(saleKey) find the
// rows of a sale built without a key of its own. The two literals must change together.
const QString saleKey = QStringLiteral("pos_1741496700000_2");
// Carried by the payloads of voidOf and refundOf. Queued rows hold it sealed, so a test on such a
// row has to go through unsealedPin before it compares.
const QString voidPin = QStringLiteral("482913");

// Adds the scripted client and the repository under test to the stores of the base fixture. The
// tests reach the stores directly to seed rows and read them back, so a check does not depend on
// what the repository itself reports.
class OrderRepositoryTest : public test::OrderStoreFixture {
protected:
    // The repository is built over _api, which must already exist at that point. Members are
    // initialised in the order they are declared, whatever the order written here, so _api has to
    // stay declared above _orders.
    OrderRepositoryTest()
        : _orders(repositoryOver(_api))
    {
    }

    // Gives the keys as a JSON array in the object's own order. The expected lists in the tests
    // are not sorted alphabetically, so they match only while Json keeps insertion order; an
    // added, missing or moved key then fails the comparison, which spares the test from knowing
    // values such as a sealed PIN.
    static Json keysOf(const Json& object)
    {
        Json keys = Json::array();
        for (const auto& [key, value] : object.items()) {
            keys.push_back(key);
        }
        return keys;
    }

    // An orderId of 0 stands for an order the back end has not numbered; such a void finds its
    // order by the client key passed beside the payload. Designated initialisers must follow the
    // order in which the payload type declares its fields.
    static OrderVoidPayload voidOf(qint64 orderId)
    {
        return {.orderId = orderId,
                .reasonNote = QStringLiteral("Customer Walkout"),
                .reasonCode = QStringLiteral("walkout"),
                .globalRestock = true,
                .pin = voidPin};
    }

    // Takes the items as raw JSON so that a case can name a line by index, by menu id or by the
    // back end's line id, or name one that does not exist. As in voidOf, 0 means that only the
    // client key identifies the order.
    static OrderRefundPayload refundOf(qint64 orderId, Json items)
    {
        return {.orderId = orderId,
                .items = std::move(items),
                .reasonNote = QStringLiteral("Food Quality"),
                .reasonCode = QStringLiteral("customer_complaint"),
                .pin = voidPin};
    }

    // A stored cash order of one line, 100 × 2: subtotal 200, tax 32, total 232.
    LocalOrderModel storeTwoTeas(const QString& clientUuid, std::optional<qint64> serverOrderId)
    {
        // Starts from the two-line order of 290 and replaces lines and figures together. They must
        // agree, because a refund is worked out from both: 200 plus 16 % is 232, so one of the two
        // units is worth 116, the figure the refund tests expect.
        LocalOrderModel stored = storedOrder(clientUuid, serverOrderId);
        stored.itemsJson = QString::fromStdString(cartOf({line(101, 100, 2, 1)}).dump());
        stored.subtotal = 200;
        stored.taxAmount = 32;
        stored.totalAmount = 232;
        store(stored);
        return stored;
    }

    // Opens the PIN with the fixture's own sealer. A payload without a "pin" makes at() throw, so
    // a queued row that lost its PIN fails the test here instead of comparing as empty.
    QString unsealedPin(const Json& payload) const
    {
        return QString::fromStdString(_sealer->unsealPins(payload).at("pin").get<std::string>());
    }

    // Built from the configuration that the base constructor has already made. Replies and
    // failures given to it are used up one per request in the order they were scripted, and it
    // records the requests for the checks.
    test::ScriptedApiClient _api{*_config};
    // Declared last so that it is destroyed first, while the client it was built over still
    // exists.
    std::unique_ptr<OrderRepository> _orders;
};

// Pricing of a stored order ------------------------------------------------

struct PriceCase {
    const char* name;
    // Raw JSON rather than CartItem, so that a case can leave the quantity out or give a fraction,
    // which a typed line could not express.
    Json cart;
    const char* tender;
    // Empty braces in the table leave this and the manual discount unset, while the same braces
    // for the tax give a null Json, the mark for the fixture's cached rates.
    std::optional<Json> coupon;
    std::optional<Json> manualDiscount;
    Json tax; // null: 16 % cash, 5 % card
    double subtotal;
    double discount;
    // The expected tax amount in money; the field without the underscore holds the rates it is
    // worked out from.
    double tax_;
    double total;
};

// GoogleTest finds this overload through the parameter's namespace and uses it to describe a
// failing case. Without it the failure would show the raw bytes of the struct. The other case
// types bring their own for the same reason.
void PrintTo(const PriceCase& value, std::ostream* out)
{
    *out << value.name;
}

// TEST_P needs both the fixture and the parameter interface. The fixture already derives from
// ::testing::Test, so the plain WithParamInterface is added here; TestWithParam would bring in a
// second Test base.
class Pricing : public OrderRepositoryTest, public ::testing::WithParamInterface<PriceCase> { };

// The same four figures are checked twice, in the stored row and in the result handed to the
// cashier, so the two cannot drift apart. For the first case 200 less 10 % is 180, 16 % of that is
// 28.80, and the total is 208.80.
TEST_P(Pricing, StoresAndReturnsTheRepositorysOwnFigures)
{
    const PriceCase& price = GetParam();
    // Has to happen before the submission, which prices the order with the rates cached at that
    // moment. A null leaves the 16 % and 5 % of the fixture in place.
    if (!price.tax.is_null()) {
        cacheTax(price.tax);
    }
    // Sold with no lines first and given the case's cart afterwards, because sale() takes typed
    // lines and the raw JSON of the case must reach the repository unchanged.
    CreateOrderPayload request = sale(QString::fromLatin1(price.tender), {});
    request.cart = price.cart;
    request.coupon = price.coupon;
    request.manualDiscount = price.manualDiscount;

    // No reply is scripted, so the figures below can only be the repository's own.
    const CheckoutResult result = test::await(_orders->submitOrder(request));

    const LocalOrderModel row = *order(saleKey);
    EXPECT_DOUBLE_EQ(row.subtotal, price.subtotal);
    EXPECT_DOUBLE_EQ(row.discountAmount, price.discount);
    EXPECT_DOUBLE_EQ(row.taxAmount, price.tax_);
    EXPECT_DOUBLE_EQ(row.totalAmount, price.total);
    EXPECT_TRUE(result.isOffline);
    EXPECT_DOUBLE_EQ(result.subtotal, price.subtotal);
    EXPECT_DOUBLE_EQ(result.discountAmount, price.discount);
    EXPECT_DOUBLE_EQ(result.taxAmount, price.tax_);
    EXPECT_DOUBLE_EQ(result.total, price.total);
}

// Two units at 100 give the subtotal of 200 most of the pricing cases start from, so the tender,
// discount or tax setting is what makes their results differ.
const Json twoHundred = Json::array({Json{{"price", 100}, {"quantity", 2}}});

// Discounts share the subtotal: 50 % of 300 takes 150, which leaves 150 of the flat 200, so the
// discount stops at 300 and no tax remains. A flat 500 on 300 is cut to 300 likewise. In the last
// case a missing quantity counts as 1 and 1.9 as 1, so two lines of 0.125 add up to 0.25; rounding
// each line first would have given 0.26.
INSTANTIATE_TEST_SUITE_P(
    Orders, Pricing,
    ::testing::Values(PriceCase{"coupon without type is a percentage",
                                twoHundred,
                                "cash",
                                Json{{"discount", 10}},
                                {},
                                {},
                                200,
                                20,
                                28.8,
                                208.8},
                      PriceCase{"flat coupon is capped at the subtotal",
                                Json::array({Json{{"price", 150}, {"quantity", 2}}}),
                                "cash",
                                Json{{"type", "F"}, {"discount", 500}},
                                {},
                                {},
                                300,
                                300,
                                0,
                                0},
                      PriceCase{"percentage coupon and flat manual discount share the room",
                                Json::array({Json{{"price", 100}, {"quantity", 3}}}),
                                "cash",
                                Json{{"type", "P"}, {"value", 50}},
                                Json{{"discount_type", "fixed"}, {"value_entered", 200}},
                                {},
                                300,
                                300,
                                0,
                                0},
                      PriceCase{"manual discount typed P is a percentage",
                                twoHundred,
                                "cash",
                                {},
                                Json{{"type", "P"}, {"value", 10}},
                                {},
                                200,
                                20,
                                28.8,
                                208.8},
                      PriceCase{
                          "card in any case takes the card rate", twoHundred, "Card", {}, {}, {}, 200, 0, 10, 210},
                      PriceCase{"house credit takes the cash rate", twoHundred, "khata", {}, {}, {}, 200, 0, 32, 232},
                      PriceCase{"tax switched off taxes nothing",
                                twoHundred,
                                "card",
                                {},
                                {},
                                Json{{"is_tax_enabled", false}, {"cash_tax_rate", 16}, {"card_tax_rate", 5}},
                                200,
                                0,
                                0,
                                200},
                      PriceCase{"lines are added before one rounding and quantities truncated",
                                Json::array({Json{{"price", 0.125}}, Json{{"price", 0.125}, {"quantity", 1.9}}}),
                                "card",
                                {},
                                {},
                                Json{{"is_tax_enabled", false}},
                                0.25,
                                0,
                                0,
                                0.25}),
    test::paramCaseName<PriceCase>);

// What a submission writes --------------------------------------------------

struct TenderCase {
    const char* name;
    const char* tender;
    // Whether the sale names customer 501. The two "khata" cases differ in this alone, which shows
    // that credit is charged to a named customer or to nobody.
    bool hasCustomer;
    const char* orderStatus;
    const char* paymentStatus;
    const char* kitchenStatus;
    // Zero for the unpaid round; for the paid tenders it equals the total, as the request itself
    // gives no amount.
    double amountTendered;
    // Added to the opening float of 5000 to get the drawer expected after the sale.
    double drawerChange;
    // Added to the 1250 that customer 501 owes before the sale.
    double creditChange;
};

void PrintTo(const TenderCase& value, std::ostream* out)
{
    *out << value.name;
}

class Tenders : public OrderRepositoryTest, public ::testing::WithParamInterface<TenderCase> { };

// Follows one sale of 200 through the places a tender decides: the three statuses, the amount
// tendered, the drawer and the customer's credit. Drawer and balance are seeded in every case, so
// a tender that should leave one alone is seen to do so.
TEST_P(Tenders, SetStatusesDrawerAndCredit)
{
    const TenderCase& tender = GetParam();
    openShift(41);
    cacheCustomer(501, 1250);
    CreateOrderPayload request = sale(QString::fromLatin1(tender.tender), {line(101, 100, 2)});
    if (tender.hasCustomer) {
        // First and last name come as separate fields and are stored joined by a space. A sale
        // without a customer is stored as "Walk-In".
        request.customer =
            Json{{"id", 501}, {"first_name", "Imran"}, {"last_name", "Qureshi"}, {"telephone", "03001234567"}};
    }

    test::await(_orders->submitOrder(request));

    const LocalOrderModel row = *order(saleKey);
    EXPECT_EQ(row.orderStatus, tender.orderStatus);
    EXPECT_EQ(row.paymentStatus, tender.paymentStatus);
    EXPECT_EQ(row.kitchenStatus, tender.kitchenStatus);
    EXPECT_EQ(row.amountTendered, tender.amountTendered);
    EXPECT_DOUBLE_EQ(drawer(), 5000 + tender.drawerChange);
    EXPECT_DOUBLE_EQ(balance(501), 1250 + tender.creditChange);
    EXPECT_EQ(row.customerName, tender.hasCustomer ? "Imran Qureshi" : "Walk-In");
}

// 200 costs 232 at the cash rate and 210 at the card rate. The drawer rises for the exact tender
// "cash"; "Cash" is priced at the same 16 % and recorded as paid, yet leaves the drawer at 5000.
// "paylater" is a kitchen round: nothing is tendered, the order stays unpaid and its kitchen
// status is already "sent".
INSTANTIATE_TEST_SUITE_P(
    Orders, Tenders,
    ::testing::Values(TenderCase{"unpaid kitchen round", "paylater", false, "in_kitchen", "unpaid", "sent", 0, 0, 0},
                      TenderCase{"cash", "cash", false, "completed", "paid", "not_sent", 232, 232, 0},
                      TenderCase{"cash written otherwise is not cash", "Cash", false, "completed", "paid", "not_sent",
                                 232, 0, 0},
                      TenderCase{"house credit", "khata", true, "completed", "paid", "not_sent", 232, 0, 232},
                      TenderCase{"house credit without customer charges nobody", "khata", false, "completed", "paid",
                                 "not_sent", 232, 0, 0},
                      TenderCase{"card", "card", true, "completed", "paid", "not_sent", 210, 0, 0}),
    test::paramCaseName<TenderCase>);

// The order row and its outbox row share the sale's key, so both are looked up with saleKey. The
// 101 in the number is the first sequence number of the day; the row shows it with a leading "#",
// the result without.
TEST_F(OrderRepositoryTest, OfflineSubmissionQueuesTheOrderWithItsTimeAndShift)
{
    const ShiftSummary shift = openShift(41);

    const CheckoutResult result = test::await(_orders->submitOrder(sale(QStringLiteral("cash"), {line(101, 100, 2)})));

    EXPECT_TRUE(result.isOffline);
    EXPECT_EQ(result.orderNumber, "OFFLINE-1-101");
    EXPECT_EQ(result.clientUuid, saleKey);
    EXPECT_EQ(result.cartLines, cartOf({line(101, 100, 2)}));
    const LocalOrderModel row = *order(saleKey);
    EXPECT_EQ(row.displayOrderId, "#OFFLINE-1-101");
    EXPECT_EQ(row.shiftId, 41);
    EXPECT_EQ(row.syncStatus, "pending");
    const OutboxItem queued = *outbox(saleKey);
    EXPECT_EQ(queued.actionType, "order_create");
    EXPECT_EQ(queued.status, "pending");
    // The queued payload must be exactly the request's JSON plus the fields set below. They record
    // the total, the time and the shift at the moment of sale, since the row may be delivered
    // later, when the clock and the open shift have moved on.
    Json expected = sale(QStringLiteral("cash"), {line(101, 100, 2)}).toJson();
    expected["total_amount"] = 232.0;
    expected["order_total"] = 232.0;
    expected["created_at"] = "2025-03-09T10:05:00.000";
    expected["order_date"] = "2025-03-09";
    expected["order_time"] = "10:05";
    expected["shift_id"] = 41;
    // The shift is named three ways: by the back end's number, by this terminal's own id and by
    // its uuid. The last two identify it even when the back end has not numbered it yet.
    expected["local_shift_id"] = shift.id;
    expected["shift_uuid"] = "shift_uuid_1741510800000";
    EXPECT_EQ(queued.payload, expected);
}

// With a numbered reply the same submission ends online: the row takes the back end's id, and both
// the row and its outbox entry become "synced". The outbox row is therefore kept after success,
// not deleted.
TEST_F(OrderRepositoryTest, AcceptedSubmissionIsMarkedSyncedAndSentWithItsKeys)
{
    _api.reply(Json{{"success", true}, {"data", {{"order_id", 1001}, {"invoice_no", "1001"}, {"total", 232.0}}}});
    CreateOrderPayload request = sale(QStringLiteral("cash"), {line(101, 100, 2)});
    // The reply names neither type nor table, so the values checked in the result can only come
    // from the request.
    request.orderType = QStringLiteral("dinein");
    request.tableNumber = QStringLiteral("7");

    const CheckoutResult result = test::await(_orders->submitOrder(request));

    EXPECT_EQ(result.orderId, 1001);
    EXPECT_FALSE(result.isOffline);
    EXPECT_EQ(result.orderType, QStringLiteral("dinein")) << "the docket's type is the ticket's";
    EXPECT_EQ(result.tableNumber, QStringLiteral("7"));
    EXPECT_EQ(order(saleKey)->serverOrderId, 1001);
    EXPECT_EQ(order(saleKey)->syncStatus, "synced");
    EXPECT_EQ(outbox(saleKey)->status, "synced");
    // Stops the test before first() is called on an empty list.
    ASSERT_EQ(_api.requests().size(), 1);
    const ApiRequest& sent = _api.requests().first();
    EXPECT_EQ(sent.path, "/orders");
    EXPECT_EQ(sent.body, request.toJson()); // none of the queued payload's extra keys
    const ApiHeaders headers = _api.sentHeaders(0);
    // The idempotency key is the sale's client key, so sending the same sale again carries the
    // same key and the back end can recognise the repeat.
    EXPECT_EQ(headers.value("X-Idempotency-Key"), saleKey);
    EXPECT_EQ(headers.value("X-Location-Id"), "1");
    EXPECT_EQ(headers.value("X-Terminal-Id"), "TERM-01");
}

// Replies that arrive without an error but hold no positive whole number at data.order_id. The
// shapes cover a missing, zero, negative, textual, fractional or misplaced id and an empty body.
struct ReplyShape {
    const char* name;
    Json reply;
};

void PrintTo(const ReplyShape& shape, std::ostream* out)
{
    *out << shape.name;
}

class UnnumberedReply : public OrderRepositoryTest, public ::testing::WithParamInterface<ReplyShape> { };

// A sale the back end did not number is not recorded as sent, and the cashier
// sees the offline result with the sale's own figures, never order 0 or a
// total of 0.
TEST_P(UnnumberedReply, GivesTheOfflineResultAndLeavesTheOrderQueued)
{
    openShift(41);
    _api.reply(GetParam().reply);

    const CheckoutResult result = test::await(_orders->submitOrder(sale(QStringLiteral("cash"), {line(101, 100, 2)})));

    EXPECT_TRUE(result.isOffline);
    EXPECT_EQ(result.orderNumber, "OFFLINE-1-101");
    EXPECT_DOUBLE_EQ(result.total, 232);
    EXPECT_EQ(result.orderType, QStringLiteral("counter"));
    // The order keeps no back-end id and its outbox row stays pending, so the sale is still due
    // for delivery. Taking the reply as success would have closed that row with no number to show
    // for it.
    EXPECT_EQ(order(saleKey)->serverOrderId, std::nullopt);
    EXPECT_EQ(order(saleKey)->syncStatus, "pending");
    EXPECT_EQ(outbox(saleKey)->status, "pending");
    // The cash was taken whatever the reply said, so the drawer holds 5000 plus 232.
    EXPECT_DOUBLE_EQ(drawer(), 5232);
}

// The lambda passes the name to GoogleTest as it is, and test names may hold only letters, digits
// and underscores. That is why these names are written with underscores, unlike the cases named
// through paramCaseName.
INSTANTIATE_TEST_SUITE_P(
    Shapes, UnnumberedReply,
    ::testing::Values(ReplyShape{"no_order_id", Json{{"success", true}, {"data", {{"total", 232.0}}}}},
                      ReplyShape{"order_id_zero", Json{{"success", true}, {"data", {{"order_id", 0}}}}},
                      ReplyShape{"negative_order_id", Json{{"success", true}, {"data", {{"order_id", -7}}}}},
                      ReplyShape{"order_id_as_text", Json{{"success", true}, {"data", {{"order_id", "1001"}}}}},
                      ReplyShape{"order_id_as_real", Json{{"data", {{"order_id", 1001.5}}}}},
                      ReplyShape{"a_list", Json::array({Json{{"order_id", 1001}}})}, ReplyShape{"empty_body", Json()}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A reply that does number the order counts as accepted even when it leaves the figures out. The
// result then takes subtotal, tax and total from the sale's own pricing, and the order number is
// the id written as text.
TEST_F(OrderRepositoryTest, AReplyWithoutFiguresShowsTheSalesOwnTotal)
{
    _api.reply(Json{{"success", true}, {"data", {{"order_id", 1001}}}});

    const CheckoutResult result = test::await(_orders->submitOrder(sale(QStringLiteral("cash"), {line(101, 100, 2)})));

    EXPECT_EQ(result.orderId, 1001);
    EXPECT_EQ(result.orderNumber, "1001");
    EXPECT_FALSE(result.isOffline);
    EXPECT_DOUBLE_EQ(result.subtotal, 200);
    EXPECT_DOUBLE_EQ(result.taxAmount, 32);
    EXPECT_DOUBLE_EQ(result.total, 232);
    EXPECT_EQ(order(saleKey)->serverOrderId, 1001);
}

// Sends one key twice, first as an unpaid round and then as a cash sale. The second submission
// updates the row in place: status, payment and update time change, while number and creation time
// stay.
TEST_F(OrderRepositoryTest, ResubmittingAKeyKeepsItsNumberAndCreationTime)
{
    test::await(_orders->submitOrder(sale(QStringLiteral("paylater"), {line(101, 100, 2)})));
    // Half an hour, from 10:05 to 10:35, so that the creation time and the update time can be told
    // apart.
    _clock.advanceMs(30 * 60 * 1000);

    test::await(_orders->submitOrder(sale(QStringLiteral("cash"), {line(101, 100, 2)})));
    // A different key submitted last shows that the resubmission used up no number: this order
    // gets 102, not 103.
    test::await(_orders->submitOrder(sale(QStringLiteral("cash"), {line(301, 50, 1)}, QStringLiteral("pos_other"))));

    const LocalOrderModel row = *order(saleKey);
    EXPECT_EQ(row.dailySeq, 101);
    EXPECT_EQ(row.displayOrderId, "#OFFLINE-1-101");
    EXPECT_EQ(row.createdAt, "2025-03-09T10:05:00.000");
    EXPECT_EQ(row.updatedAt, "2025-03-09T10:35:00.000");
    EXPECT_EQ(row.paymentStatus, "paid");
    EXPECT_EQ(outbox(saleKey)->payload.at("payment_method"), "cash");
    EXPECT_EQ(outbox(saleKey)->payload.at("created_at"), "2025-03-09T10:05:00.000");
    EXPECT_EQ(order(QStringLiteral("pos_other"))->dailySeq, 102);
}

// A shift known only by its local row key ---------------------------------

TEST_F(OrderRepositoryTest, ShiftWithoutBackEndIdKeepsTheOrderOffline)
{
    // Without an argument for the server id, the shift exists on this terminal alone. Its id means
    // nothing to the back end, or could be the number of another shift there.
    const ShiftSummary shift = openShift(std::nullopt);
    CreateOrderPayload request = sale(QStringLiteral("cash"), {line(101, 100, 2)});
    // The request carries the local id on purpose, as a screen holding this shift would pass it.
    // The checks below make sure that it does not leave the terminal as "shift_id".
    request.shiftId = shift.id;

    const CheckoutResult result = test::await(_orders->submitOrder(request));

    EXPECT_TRUE(result.isOffline);
    // Not even an attempt is made: the sale waits in the outbox until its shift can be named to
    // the back end.
    EXPECT_TRUE(_api.requests().isEmpty());
    EXPECT_EQ(order(saleKey)->shiftId, shift.id);
    const Json payload = outbox(saleKey)->payload;
    EXPECT_FALSE(payload.contains("shift_id"));
    // The customer block is checked as well as the top level, because a shift id in either place
    // would name the wrong shift.
    EXPECT_FALSE(payload.at("customer").contains("shift_id"));
    EXPECT_EQ(payload.at("local_shift_id"), shift.id);
    EXPECT_EQ(payload.at("shift_uuid"), "shift_uuid_1741510800000");
    EXPECT_DOUBLE_EQ(drawer(), 5232);
}

// A settlement follows the same rule as a sale: no request while the shift has no back-end id, and
// a queued checkout that names the shift by its local id.
TEST_F(OrderRepositoryTest, SettlementInAShiftWithoutBackEndIdWaitsInTheOutbox)
{
    const ShiftSummary shift = openShift(std::nullopt);

    const CheckoutResult result =
        test::await(_orders->settleOrder(55, sale(QStringLiteral("card"), {line(101, 100, 2)})));

    EXPECT_TRUE(result.isOffline);
    EXPECT_TRUE(_api.requests().isEmpty());
    // outboxItems() lists the oldest first, so the last entry is the row this settlement wrote.
    const OutboxItem queued = outboxItems().last();
    EXPECT_EQ(queued.actionType, "order_checkout");
    EXPECT_FALSE(queued.payload.contains("shift_id"));
    EXPECT_EQ(queued.payload.at("local_shift_id"), shift.id);
}

// Settlement ----------------------------------------------------------------

TEST_F(OrderRepositoryTest, SettlingAnOrderNoRowKnowsNumbersItAndQueuesTheCheckout)
{
    openShift(41);
    // The key of a settlement is made of the order id and the clock's milliseconds. The manual
    // clock does not move between this line and the call, so the test can form the same key in
    // advance.
    const QString settleKey = QStringLiteral("settle_55_%1").arg(_clock.now().toMSecsSinceEpoch());

    // Neither id 55 nor "pos_x" is stored here. The settlement therefore creates the row itself,
    // under the client key of the request, with the back end's id as its display number and the
    // day's first sequence number, 101.
    test::await(_orders->settleOrder(55, sale(QStringLiteral("cash"), {line(101, 100, 2)}, QStringLiteral("pos_x"))));

    const LocalOrderModel row = *order(QStringLiteral("pos_x"));
    EXPECT_EQ(row.displayOrderId, "#55");
    EXPECT_EQ(row.serverOrderId, 55);
    EXPECT_EQ(row.dailySeq, 101);
    EXPECT_EQ(row.orderStatus, "completed");
    EXPECT_EQ(row.paymentStatus, "paid");
    EXPECT_EQ(row.kitchenStatus, "sent");
    EXPECT_DOUBLE_EQ(drawer(), 5232);
    const OutboxItem queued = *outbox(settleKey);
    EXPECT_EQ(queued.actionType, "order_checkout");
    // Checks the exact set and order of keys. The payload has two client keys: "client_uuid", and
    // "order_client_uuid" for the order that is being settled.
    EXPECT_EQ(
        keysOf(queued.payload),
        Json({"order_id", "cart", "order_type", "payment_method", "payments", "customer", "client_uuid", "staff_id",
              "order_client_uuid", "total_amount", "order_total", "shift_id", "local_shift_id", "shift_uuid"}));
    EXPECT_EQ(queued.payload.at("order_id"), 55);
    EXPECT_EQ(queued.payload.at("shift_id"), 41);
    // The checkout was also tried online, with the same key and the same body as the queued row. A
    // later delivery of that row thus repeats this request and does not make a second settlement.
    ASSERT_EQ(_api.requests().size(), 1);
    EXPECT_EQ(_api.requests().first().path, "/orders/55/settle");
    EXPECT_EQ(_api.requests().first().headers.value("X-Idempotency-Key"), settleKey);
    EXPECT_EQ(_api.requests().first().body, queued.payload);
}

// The request's key "pos_new" matches no row, so the order is found by its back-end id 1002.
// Customer, notes and kitchen status are kept from the stored row, because the request names no
// customer and would otherwise turn the ticket into a walk-in.
TEST_F(OrderRepositoryTest, SettlementFallsBackOnTheStoredRowAndIsSyncedUnderTheGivenId)
{
    cacheCustomer(501, 1250);
    LocalOrderModel stored =
        storedOrder(QStringLiteral("ord_1"), 1002, QStringLiteral("paylater"), QStringLiteral("unpaid"));
    stored.customerId = 501;
    stored.customerName = QStringLiteral("Imran Qureshi");
    store(stored);
    // Holds a total but no order_id. The id in the result and the one the row is synced under must
    // then come from the argument of the call.
    _api.reply(Json{{"success", true}, {"data", {{"total", 290.0}}}});

    const CheckoutResult result = test::await(_orders->settleOrder(
        1002, sale(QStringLiteral("khata"), {line(101, 100, 2), line(301, 50, 1)}, QStringLiteral("pos_new"))));

    // The cashier sees the order's own number, never order 0.
    EXPECT_EQ(result.orderId, 1002);
    EXPECT_EQ(result.displayOrderNumber(), "#1002");
    const LocalOrderModel row = *order(QStringLiteral("ord_1"));
    EXPECT_EQ(row.customerId, 501);
    EXPECT_EQ(row.customerName, "Imran Qureshi");
    EXPECT_EQ(row.notes, "5");
    EXPECT_EQ(row.kitchenStatus, "sent");
    EXPECT_EQ(row.paymentStatus, "paid");
    EXPECT_EQ(row.syncStatus, "synced");
    // The credit goes to the stored customer: 250 plus 16 % is 290, added to the 1250 owed before.
    EXPECT_DOUBLE_EQ(balance(501), 1250 + 290);
    EXPECT_EQ(outboxItems().last().status, "synced");
    // The ticket was updated under its own key; a row under the request's key would count the same
    // sale twice.
    EXPECT_FALSE(order(QStringLiteral("pos_new")).has_value());
}

// Without the back end's receipt data, the result alone tells the receipt whom
// the ticket was for and the rate its tender was priced at.
TEST_F(OrderRepositoryTest, OfflineSettlementCarriesTheStoredCustomerAndItsTendersRate)
{
    // The stored ticket was priced at the cash rate with a tax of 40. Settling it by card prices
    // it again: 5 % of 250 is 12.50, and the rate is reported as the percentage 5, not as 0.05.
    LocalOrderModel stored =
        storedOrder(QStringLiteral("ord_1"), 1002, QStringLiteral("paylater"), QStringLiteral("unpaid"));
    stored.customerId = 501;
    stored.customerName = QStringLiteral("Imran Qureshi");
    stored.customerPhone = QStringLiteral("03001234567");
    store(stored);

    const CheckoutResult result = test::await(_orders->settleOrder(
        1002, sale(QStringLiteral("card"), {line(101, 100, 2), line(301, 50, 1)}, QStringLiteral("pos_new"))));

    ASSERT_TRUE(result.isOffline);
    EXPECT_EQ(result.customerName, QStringLiteral("Imran Qureshi"));
    EXPECT_EQ(result.customerPhone, QStringLiteral("03001234567"));
    EXPECT_DOUBLE_EQ(result.taxRate, 5);
    EXPECT_DOUBLE_EQ(result.taxAmount, 12.5);
}

// Refusals --------------------------------------------------------------------

TEST_F(OrderRepositoryTest, RefusedResubmissionPutsBackTheRowAndTheQueuedCreation)
{
    // The first submission has no reply and is queued. The failure is scripted after it, so it
    // meets the second submission alone.
    openShift(41);
    test::await(_orders->submitOrder(sale(QStringLiteral("paylater"), {line(101, 100, 2)})));
    const LocalOrderModel before = *order(saleKey);
    const OutboxItem queuedBefore = *outbox(saleKey);
    _api.fail(test::httpError(422, "ORDER_REJECTED"));
    // Moves the clock so that a row written again with a new update time would differ from the
    // copy taken before. Equality below then proves a true restoration.
    _clock.advanceMs(60 * 1000);

    // A 422 is a refusal, not an outage: the caller gets the exception, and everything the second
    // submission wrote is taken back. The creation queued by the first one stays pending with its
    // old payload.
    EXPECT_THROW(test::await(_orders->submitOrder(sale(QStringLiteral("cash"), {line(101, 100, 2)}))), ApiException);

    EXPECT_EQ(*order(saleKey), before);
    const OutboxItem queued = *outbox(saleKey);
    EXPECT_EQ(queued.payload, queuedBefore.payload);
    EXPECT_EQ(queued.status, "pending");
    // The unpaid round took no cash, so undoing the refused cash sale has to bring the drawer from
    // 5232 back to 5000.
    EXPECT_DOUBLE_EQ(drawer(), 5000);
}

// The back end already holds the sale of this key: it stands, and the outbox
// learns its number.
TEST_F(OrderRepositoryTest, ConflictOnARepeatedKeyKeepsTheSale)
{
    openShift(41);
    // A 409 is handled unlike the 422 of the test above: the call returns an offline result
    // instead of throwing, the rows stay pending and the 232 remain in the drawer.
    _api.fail(test::httpError(409, "DUPLICATE"));

    const CheckoutResult result = test::await(_orders->submitOrder(sale(QStringLiteral("cash"), {line(101, 100, 2)})));

    EXPECT_TRUE(result.isOffline);
    EXPECT_EQ(order(saleKey)->syncStatus, "pending");
    EXPECT_EQ(outbox(saleKey)->status, "pending");
    EXPECT_DOUBLE_EQ(drawer(), 5232);
}

// One transaction per action ---------------------------------------------------

using Fixture = test::OrderStoreFixture;

struct WholeActionCase {
    const char* name;
    // A plain function pointer accepts only lambdas without captures. That suits coroutines: their
    // bodies cannot refer to captures of a lambda object that is gone by the time they resume.
    QCoro::Task<> (*act)(OrderRepository& orders);
};

void PrintTo(const WholeActionCase& value, std::ostream* out)
{
    *out << value.name;
}

class WholeActions : public OrderRepositoryTest, public ::testing::WithParamInterface<WholeActionCase> { };

// The action's last write, its outbox row, fails: its order row, day number,
// drawer and credit writes must not stay without it.
TEST_P(WholeActions, LeaveNothingWhenTheirOutboxRowCannotBeWritten)
{
    // Neither the shift nor the stored orders have a back-end id, so the actions have to go
    // through the outbox, whose writes are made to fail below.
    openShift(std::nullopt);
    cacheCustomer(501, 1250);
    store(storedOrder(QStringLiteral("ord_cash"), std::nullopt));
    LocalOrderModel credit = storedOrder(QStringLiteral("ord_credit"), std::nullopt, QStringLiteral("khata"));
    credit.customerId = 501;
    store(credit);
    store(storedOrder(QStringLiteral("ord_table"), std::nullopt, QStringLiteral("paylater"), QStringLiteral("unpaid")));
    // Marked as being sent, so that the kitchen round cannot be written into this creation and
    // needs an outbox row of its own.
    queue(QStringLiteral("order_create"), QStringLiteral("ord_table"), Json{{"client_uuid", "ord_table"}},
          QStringLiteral("syncing"));
    // Must come after the seeding, since queue() writes to the same outbox. The snapshot is taken
    // next, so it holds the seeded state and nothing of the action.
    test::refuseOutboxWrites(_database);
    const QStringList before = test::actionTables(_database);

    // The database error has to reach the caller. An action that swallowed it would leave the
    // cashier believing the sale or void was recorded.
    test::failureOf<DatabaseError>(GetParam().act(*_orders));

    // Compares the contents of the tables an action writes to, not single fields, so one leftover
    // row, number or amount is enough to fail.
    EXPECT_EQ(test::actionTables(_database), before);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, WholeActions,
    ::testing::Values(WholeActionCase{"cash_sale",
                                      [](OrderRepository& orders) -> QCoro::Task<> {
                                          // The request is a local of the coroutine and lives in
                                          // its frame, so it outlasts the awaited call even where
                                          // that call suspends. The other cases keep payloads,
                                          // keys and tickets in locals for the same reason.
                                          const CreateOrderPayload request =
                                              Fixture::sale(QStringLiteral("cash"), {Fixture::line(101, 100, 2)});
                                          co_await orders.submitOrder(request);
                                      }},
                      WholeActionCase{"credit_sale",
                                      [](OrderRepository& orders) -> QCoro::Task<> {
                                          CreateOrderPayload request =
                                              Fixture::sale(QStringLiteral("khata"), {Fixture::line(101, 100, 2)});
                                          request.customer = Json{{"id", 501}};
                                          co_await orders.submitOrder(request);
                                      }},
                      WholeActionCase{"cash_void",
                                      [](OrderRepository& orders) -> QCoro::Task<> {
                                          // No order id is set; the order is found by its key, as
                                          // it has no number from the back end.
                                          OrderVoidPayload payload;
                                          payload.pin = voidPin;
                                          const QString key = QStringLiteral("ord_cash");
                                          co_await orders.voidOrder(payload, key);
                                      }},
                      WholeActionCase{"credit_void",
                                      [](OrderRepository& orders) -> QCoro::Task<> {
                                          OrderVoidPayload payload;
                                          payload.pin = voidPin;
                                          const QString key = QStringLiteral("ord_credit");
                                          co_await orders.voidOrder(payload, key);
                                      }},
                      WholeActionCase{"refund",
                                      [](OrderRepository& orders) -> QCoro::Task<> {
                                          OrderRefundPayload payload;
                                          payload.items = Json::array({Json{{"line_index", 0}, {"quantity", 1}}});
                                          const QString key = QStringLiteral("ord_cash");
                                          co_await orders.refundOrder(payload, key);
                                      }},
                      WholeActionCase{
                          "round_while_its_creation_is_sent",
                          [](OrderRepository& orders) -> QCoro::Task<> {
                              // The first line already belongs to round 1; the second has no round
                              // number and is the one to be sent.
                              const QList<CartItem> ticket{Fixture::line(101, 100, 2, 1), Fixture::line(402, 120, 2)};
                              const QString key = QStringLiteral("ord_table");
                              co_await orders.fireOrderBatch(0, ticket, key);
                          }}),
    test::paramCaseName<WholeActionCase>);

// Kitchen rounds ----------------------------------------------------------------

struct RoundCase {
    const char* name;
    // The round of each stored line, with nothing for a line whose round was not recorded.
    QList<std::optional<qint64>> storedRounds;
    qint64 expectedRound;
};

void PrintTo(const RoundCase& value, std::ostream* out)
{
    *out << value.name;
}

class RoundNumbers : public OrderRepositoryTest, public ::testing::WithParamInterface<RoundCase> { };

// Builds a stored order from the listed rounds, adds one line without a round and fires the
// ticket. The new line must come back marked as fired, under the number the result reports.
TEST_P(RoundNumbers, FollowTheHighestStoredRound)
{
    QList<CartItem> lines;
    for (const auto& round : GetParam().storedRounds) {
        // The size is read before the append, so the menu ids run 100, 101 and so on, and no two
        // stored lines are the same item.
        lines.append(line(100 + lines.size(), 100, 1, round));
    }
    LocalOrderModel stored = storedOrder(QStringLiteral("ord_1"), std::nullopt);
    stored.itemsJson = QString::fromStdString(cartOf(lines).dump());
    store(stored);
    lines.append(line(402, 120, 2));

    const FireBatchResult result = test::await(_orders->fireOrderBatch(0, lines, QStringLiteral("ord_1")));

    EXPECT_EQ(result.batchNumber, GetParam().expectedRound);
    EXPECT_EQ(result.items.last().batchNumber, GetParam().expectedRound);
    EXPECT_TRUE(result.items.last().isFired);
}

// Rounds 1 and 2 make the next one 3. Lines without a recorded round count as the first, so the
// next is 2 and does not start again at 1.
INSTANTIATE_TEST_SUITE_P(Orders, RoundNumbers,
                         ::testing::Values(RoundCase{"after rounds one and two", {1, 2}, 3},
                                           RoundCase{"without recorded rounds", {std::nullopt, std::nullopt}, 2}),
                         test::paramCaseName<RoundCase>);

// The round changes the creation that is still waiting instead of queueing a second row, so the
// back end will first see the order with its lines complete. No request is made, and the order id
// in the result is 0.
TEST_F(OrderRepositoryTest, RoundOfAnOrderTheBackEndHasNotSeenRewritesItsQueuedCreation)
{
    LocalOrderModel stored =
        storedOrder(QStringLiteral("ord_1"), std::nullopt, QStringLiteral("paylater"), QStringLiteral("unpaid"));
    // The stored discount is kept as an amount when the order is priced again: 200, 50 and 240
    // make 490, less 50 is 440, plus 70.40 tax is 510.40.
    stored.discountAmount = 50;
    store(stored);
    // Coupon, manual discount, staff and shift uuid exist in this payload alone and must survive
    // the rewrite. The total of 999 is deliberately out of step with the order, to show that it is
    // not carried over.
    queue(QStringLiteral("order_create"), QStringLiteral("ord_1"),
          Json{{"cart", Json::array()},
               {"coupon", {{"code", "SAVE10"}}},
               {"manual_discount", {{"value_entered", 50}}},
               {"staff_id", 7},
               {"total_amount", 999},
               {"shift_uuid", "shift_uuid_1"}},
          QStringLiteral("pending"));
    const QList<CartItem> ticket{line(101, 100, 2, 1), line(301, 50, 1, 1), line(402, 120, 2)};

    const FireBatchResult result = test::await(_orders->fireOrderBatch(0, ticket, QStringLiteral("ord_1")));

    EXPECT_TRUE(_api.requests().isEmpty());
    EXPECT_EQ(result.orderId, 0);
    // Without a back end to number the batch, its id is the round number.
    EXPECT_EQ(result.batchId, 2);
    const LocalOrderModel row = *order(QStringLiteral("ord_1"));
    EXPECT_DOUBLE_EQ(row.subtotal, 490);
    EXPECT_DOUBLE_EQ(row.discountAmount, 50);
    EXPECT_DOUBLE_EQ(row.taxAmount, 70.4); // 16 % of 440
    EXPECT_DOUBLE_EQ(row.totalAmount, 510.4);
    EXPECT_EQ(row.kitchenStatus, "sent");
    const Json payload = outbox(QStringLiteral("ord_1"))->payload;
    // The queued cart takes the lines as the round returned them, with the new line's round number
    // set, not as the ticket was passed in.
    EXPECT_EQ(payload.at("cart"), cartOf(result.items));
    EXPECT_EQ(payload.at("table_number"), "5");
    EXPECT_EQ(payload.at("coupon"), Json({{"code", "SAVE10"}}));
    EXPECT_EQ(payload.at("manual_discount"), Json({{"value_entered", 50}}));
    EXPECT_EQ(payload.at("staff_id"), 7);
    EXPECT_EQ(payload.at("shift_uuid"), "shift_uuid_1");
    EXPECT_FALSE(payload.contains("total_amount"));
}

// A tab fired while its shift had no back-end id waits in the outbox without
// one; a later round rewrites its creation with the id the shift has since.
TEST_F(OrderRepositoryTest, RoundOfAQueuedTabNamesTheIdItsShiftWasNumberedSince)
{
    const ShiftSummary localShift = openShift(std::nullopt);
    CreateOrderPayload tab = sale(QStringLiteral("paylater"), {line(101, 100, 2, 1)}, QStringLiteral("ord_tab"));
    tab.shiftId = localShift.id;
    test::await(_orders->submitOrder(tab));
    // Makes sure the starting point is right: if the id were there already, the check after the
    // round would prove nothing.
    ASSERT_FALSE(outbox(QStringLiteral("ord_tab"))->payload.contains("shift_id"));
    // Gives the shift its back-end number, found by uuid, between the two rounds of the tab.
    test::await(_shifts->reconcileServerShiftId(*localShift.shiftUuid, 77));

    test::await(_orders->fireOrderBatch(0, {line(101, 100, 2, 1), line(402, 120, 2)}, QStringLiteral("ord_tab")));

    EXPECT_EQ(outbox(QStringLiteral("ord_tab"))->payload.at("shift_id"), 77);
    const LocalOrderModel row = *order(QStringLiteral("ord_tab"));
    // The order row now knows the shift by both ids; the link to the local row is kept when the
    // back end's number is added.
    EXPECT_EQ(row.localShiftId, localShift.localRowId);
    EXPECT_EQ(row.serverShiftId, 77);
}

// A creation in status "syncing" has already been read for sending, so a change to it might not
// reach the back end. It stays as it was, and the round gets a row of its own.
TEST_F(OrderRepositoryTest, RoundWhileTheCreationIsBeingSentQueuesItOnItsOwn)
{
    store(storedOrder(QStringLiteral("ord_1"), std::nullopt, QStringLiteral("paylater"), QStringLiteral("unpaid")));
    const Json creation{{"client_uuid", "ord_1"}, {"cart", Json::array()}};
    queue(QStringLiteral("order_create"), QStringLiteral("ord_1"), creation, QStringLiteral("syncing"));
    const QList<CartItem> ticket{line(101, 100, 2, 1), line(301, 50, 1, 1), line(402, 120, 2)};

    const FireBatchResult result = test::await(_orders->fireOrderBatch(0, ticket, QStringLiteral("ord_1")));

    EXPECT_EQ(outbox(QStringLiteral("ord_1"))->payload, creation);
    EXPECT_EQ(outbox(QStringLiteral("ord_1"))->status, "syncing");
    // The key is built from the order's key and the round number, here 2, so each round of an
    // order has its own row.
    const OutboxItem round = *outbox(QStringLiteral("fire_ord_1_2"));
    EXPECT_EQ(round.actionType, "order_fire");
    // Order id 0 says that the back end's number is not known yet; the client key is what ties the
    // round to its order.
    EXPECT_EQ(round.payload, Json({{"order_id", 0}, {"order_client_uuid", "ord_1"}, {"cart", cartOf(result.items)}}));
    // The order row is updated at once with the complete ticket, whichever way the round will
    // travel.
    EXPECT_EQ(order(QStringLiteral("ord_1"))->itemsJson, QString::fromStdString(cartOf(result.items).dump()));
}

// With no stored row and no client key there is nothing local to update, so the call stands or
// falls with the back end.
TEST_F(OrderRepositoryTest, RoundOfAnOrderNotStoredHereGoesStraightToTheBackEnd)
{
    _api.reply(Json{{"success", true}, {"data", {{"batch_id", 57}, {"batch_number", 2}, {"order_id", 1002}}}});
    const QList<CartItem> ticket{line(201, 950, 1, 1), line(402, 120, 2)};

    const FireBatchResult result = test::await(_orders->fireOrderBatch(1002, ticket));

    EXPECT_EQ(result.batchId, 57);
    ASSERT_EQ(_api.requests().size(), 1);
    EXPECT_EQ(_api.requests().first().path, "/orders/1002/fire");
    EXPECT_EQ(_api.requests().first().body, Json({{"cart", cartOf(ticket)}}));
    // The one scripted reply is used up, so this second call fails. The error is passed on and
    // nothing is queued, as the next check shows, since there is no order here to queue the round
    // for.
    EXPECT_THROW(test::await(_orders->fireOrderBatch(1002, ticket)), ApiException);
    EXPECT_TRUE(outboxItems().isEmpty());
}

// Orders voided here ------------------------------------------------------------

// The order under this key (back-end id 1002 when `serverOrderId` is set) as
// a void or a waste close left it, and what is tried on it.
struct VoidedOrderCase {
    // Order status and payment status vary separately, because either of them alone can mark an
    // order as voided. The last field chooses which of the two refusal messages is expected.
    const char* name;
    std::optional<qint64> serverOrderId;
    const char* orderStatus;
    const char* paymentStatus;
    QCoro::Task<> (*act)(OrderRepository& orders);
    bool isKitchenRound;
};

void PrintTo(const VoidedOrderCase& value, std::ostream* out)
{
    *out << value.name;
}

const QString voidedKey = QStringLiteral("ord_voided");

// Pairs every case with a flag for online or offline, so the refusal is checked under both
// conditions.
class VoidedOrders : public OrderRepositoryTest,
                     public ::testing::WithParamInterface<std::tuple<VoidedOrderCase, bool>> { };

// A ticket recalled before the void could otherwise pay the order again, or
// send it to the kitchen, online as offline.
TEST_P(VoidedOrders, AreNeverPaidOrSentToTheKitchen)
{
    const auto& [voided, isOnline] = GetParam();
    openShift(41);
    cacheCustomer(501, 1250);
    LocalOrderModel stored = storedOrder(voidedKey, voided.serverOrderId, QStringLiteral("paylater"),
                                         QString::fromLatin1(voided.paymentStatus));
    stored.orderStatus = QString::fromLatin1(voided.orderStatus);
    store(stored);
    if (isOnline) {
        // A reply that would accept the action. Since no request may be sent, it must stay unused:
        // the refusal has to come from the stored row before the back end is asked.
        _api.reply(Json{{"success", true}, {"data", {{"order_id", 1002}}}});
    }
    // Taken after the seeding and compared after the attempt, so the refusal must leave rows,
    // drawer and credit as they were.
    const QStringList before = test::actionTables(_database);

    EXPECT_EQ(test::failureOf<OrderRefused>(voided.act(*_orders)).message(),
              voided.isKitchenRound ? QStringLiteral("This order was voided and cannot be sent to the kitchen.")
                                    : QStringLiteral("This order was voided and cannot be settled."));

    EXPECT_EQ(test::actionTables(_database), before);
    EXPECT_TRUE(_api.requests().isEmpty());
}

// The statuses "canceled" and "voided" each occur with a payment status that is still "unpaid",
// which must not make the order payable. Seven cases, each online and offline, make fourteen
// tests.
INSTANTIATE_TEST_SUITE_P(
    Orders, VoidedOrders,
    ::testing::Combine(
        ::testing::Values(
            VoidedOrderCase{"cash_settlement_of_a_voided_tab", 1002, "canceled", "voided",
                            [](OrderRepository& orders) -> QCoro::Task<> {
                                CreateOrderPayload request =
                                    Fixture::sale(QStringLiteral("cash"), {Fixture::line(101, 100, 2, 1)}, voidedKey);
                                request.amountTendered = 500;
                                co_await orders.settleOrder(1002, request);
                            },
                            false},
            VoidedOrderCase{"credit_settlement_of_an_order_the_back_end_voided", 1002, "voided", "unpaid",
                            [](OrderRepository& orders) -> QCoro::Task<> {
                                CreateOrderPayload request =
                                    Fixture::sale(QStringLiteral("khata"), {Fixture::line(101, 100, 2, 1)}, voidedKey);
                                request.customer = Json{{"id", 501}};
                                co_await orders.settleOrder(1002, request);
                            },
                            false},
            VoidedOrderCase{"card_settlement_of_a_canceled_order", 1002, "canceled", "unpaid",
                            [](OrderRepository& orders) -> QCoro::Task<> {
                                const CreateOrderPayload request =
                                    Fixture::sale(QStringLiteral("card"), {Fixture::line(101, 100, 2, 1)}, voidedKey);
                                co_await orders.settleOrder(1002, request);
                            },
                            false},
            VoidedOrderCase{"sale_of_a_tab_voided_before_the_back_end_saw_it", std::nullopt, "canceled", "voided",
                            [](OrderRepository& orders) -> QCoro::Task<> {
                                CreateOrderPayload request =
                                    Fixture::sale(QStringLiteral("cash"), {Fixture::line(101, 100, 2, 1)}, voidedKey);
                                request.amountTendered = 500;
                                co_await orders.submitOrder(request);
                            },
                            false},
            VoidedOrderCase{
                "first_round_again_of_a_tab_voided_before_the_back_end_saw_it", std::nullopt, "canceled", "voided",
                [](OrderRepository& orders) -> QCoro::Task<> {
                    // A "paylater" submission is itself a kitchen round, so submitOrder must
                    // refuse it with the kitchen message, while the cash sale through the same
                    // call gets the settlement message.
                    const CreateOrderPayload request =
                        Fixture::sale(QStringLiteral("paylater"), {Fixture::line(101, 100, 2, 1)}, voidedKey);
                    co_await orders.submitOrder(request);
                },
                true},
            VoidedOrderCase{"round_of_a_voided_tab", 1002, "canceled", "voided",
                            [](OrderRepository& orders) -> QCoro::Task<> {
                                const QList<CartItem> ticket{Fixture::line(101, 100, 2, 1), Fixture::line(402, 120, 1)};
                                co_await orders.fireOrderBatch(1002, ticket, voidedKey);
                            },
                            true},
            VoidedOrderCase{"round_of_a_tab_voided_before_the_back_end_saw_it", std::nullopt, "canceled", "voided",
                            [](OrderRepository& orders) -> QCoro::Task<> {
                                const QList<CartItem> ticket{Fixture::line(101, 100, 2, 1), Fixture::line(402, 120, 1)};
                                co_await orders.fireOrderBatch(0, ticket, voidedKey);
                            },
                            true}),
        ::testing::Bool()),
    [](const auto& testCase) {
        // The suffix keeps the two runs of a case apart; GoogleTest requires the names within a
        // suite to be unique.
        return std::string(std::get<0>(testCase.param).name) + (std::get<1>(testCase.param) ? "_online" : "_offline");
    });

// Voids ---------------------------------------------------------------------

struct VoidCase {
    const char* name;
    const char* tender;
    const char* paymentStatus;
    // Zero or negative: what leaves the drawer, counted from the float of 5000. The credit change
    // below is counted from a balance of 1250 in the same way.
    double drawerChange;
    double creditChange;
};

void PrintTo(const VoidCase& value, std::ostream* out)
{
    *out << value.name;
}

class VoidMoney : public OrderRepositoryTest, public ::testing::WithParamInterface<VoidCase> { };

// Voids an order the back end knows and accepts the void for. The payload is posted as given,
// nothing is queued, and the money goes back to where the tender had put it.
TEST_P(VoidMoney, GivesBackOnlyWhatThePaymentTook)
{
    openShift(41);
    cacheCustomer(501, 1250);
    LocalOrderModel stored = storedOrder(QStringLiteral("ord_1"), 1004, QString::fromLatin1(GetParam().tender),
                                         QString::fromLatin1(GetParam().paymentStatus));
    // The customer is set in every case, so that a cash or card void is seen to leave a named
    // customer's credit alone.
    stored.customerId = 501;
    store(stored);
    _api.reply(Json{{"success", true}});

    test::await(_orders->voidOrder(voidOf(1004), QStringLiteral("ord_1")));

    EXPECT_EQ(order(QStringLiteral("ord_1"))->paymentStatus, "voided");
    EXPECT_EQ(order(QStringLiteral("ord_1"))->orderStatus, "canceled");
    EXPECT_DOUBLE_EQ(drawer(), 5000 + GetParam().drawerChange);
    EXPECT_DOUBLE_EQ(balance(501), 1250 + GetParam().creditChange);
    EXPECT_EQ(_api.requests().first().body, voidOf(1004).toJson());
    EXPECT_TRUE(outboxItems().isEmpty());
}

// The stored total is 290. Paid cash leaves the drawer, house credit comes off the balance, and
// card or unpaid orders move neither, since neither had received anything.
INSTANTIATE_TEST_SUITE_P(Orders, VoidMoney,
                         ::testing::Values(VoidCase{"paid cash", "cash", "paid", -290, 0},
                                           VoidCase{"card", "card", "paid", 0, 0},
                                           VoidCase{"unpaid cash", "cash", "unpaid", 0, 0},
                                           VoidCase{"house credit", "khata", "paid", 0, -290}),
                         test::paramCaseName<VoidCase>);

// A repeated void succeeds quietly. It must give no cash back a second time, which would leave the
// drawer at 4420, and must add no second outbox row.
TEST_F(OrderRepositoryTest, SecondVoidChangesNothing)
{
    openShift(41);
    store(storedOrder(QStringLiteral("ord_1"), std::nullopt));

    test::await(_orders->voidOrder(voidOf(0), QStringLiteral("ord_1")));
    test::await(_orders->voidOrder(voidOf(0), QStringLiteral("ord_1")));

    EXPECT_DOUBLE_EQ(drawer(), 5000 - 290);
    EXPECT_EQ(outboxItems().size(), 1);
    EXPECT_TRUE(_api.requests().isEmpty());
}

// One of two units is refunded first, 116 of 232. The void then gives back the other 116; giving
// back the full total would take 348 out for a sale of 232.
TEST_F(OrderRepositoryTest, VoidAfterARefundGivesBackOnlyTheRest)
{
    openShift(41);
    storeTwoTeas(QStringLiteral("ord_1"), std::nullopt);

    test::await(_orders->refundOrder(refundOf(0, Json::array({Json{{"line_index", 0}, {"quantity", 1}}})),
                                     QStringLiteral("ord_1")));
    test::await(_orders->voidOrder(voidOf(0), QStringLiteral("ord_1")));

    EXPECT_DOUBLE_EQ(drawer(), 5000 - 232);
}

// The void gives back all its queued refunds did not, and a voided order is
// neither paid nor cooked: its refunds, settlements and rounds are withdrawn
// with it, another order's work stays. The creation first takes the order's
// stored lines, every round, so the back end voids what was voided here.
TEST_F(OrderRepositoryTest, VoidOfAQueuedCreationTravelsInsideItWithEveryLineAndWithdrawsTheOrdersQueuedWork)
{
    // The shift is open before the order is voided and the order was made in it, which lets the
    // void go inside the queued creation. The test on an earlier shift's sale shows the other
    // path.
    openShift(41);
    store(storedOrder(QStringLiteral("ord_1"), std::nullopt));
    // Queued with the first line alone and a total of 232, while the stored order has two lines
    // and 290. The difference shows below that the void brings lines and totals up to date.
    queue(QStringLiteral("order_create"), QStringLiteral("ord_1"),
          Json{{"client_uuid", "ord_1"},
               {"cart", cartOf({line(101, 100, 2, 1)})},
               {"staff_id", 7},
               {"total_amount", 232},
               {"created_at", "2025-03-09T09:30:00.000"}},
          QStringLiteral("failed"));
    // Queued work belongs to an order through "order_client_uuid" in its payload. Both pending and
    // failed rows are seeded, because a failed one could still be tried again.
    const Json workOfOrder1{{"order_client_uuid", "ord_1"}, {"client_uuid", "ord_1"}};
    queue(QStringLiteral("order_refund"), QStringLiteral("refund_ord_1_1"), workOfOrder1, QStringLiteral("pending"));
    queue(QStringLiteral("order_refund"), QStringLiteral("refund_ord_1_2"), workOfOrder1, QStringLiteral("failed"));
    queue(QStringLiteral("order_checkout"), QStringLiteral("settle_ord_1_1"), workOfOrder1, QStringLiteral("pending"));
    queue(QStringLiteral("order_fire"), QStringLiteral("fire_ord_1_2"), workOfOrder1, QStringLiteral("failed"));
    // The same kinds of work for another order, to show that the withdrawal goes by the order's
    // key and not by the action type alone.
    const Json workOfOrder2{{"order_client_uuid", "ord_2"}, {"client_uuid", "ord_2"}};
    queue(QStringLiteral("order_refund"), QStringLiteral("refund_ord_2_1"), workOfOrder2, QStringLiteral("pending"));
    queue(QStringLiteral("order_checkout"), QStringLiteral("settle_ord_2_1"), workOfOrder2, QStringLiteral("pending"));

    test::await(_orders->voidOrder(voidOf(0), QStringLiteral("ord_1")));

    for (const char* withdrawn : {"refund_ord_1_1", "refund_ord_1_2", "settle_ord_1_1", "fire_ord_1_2"}) {
        EXPECT_EQ(outbox(QString::fromLatin1(withdrawn))->status, "canceled") << withdrawn;
    }
    EXPECT_EQ(outbox(QStringLiteral("refund_ord_2_1"))->status, "pending");
    EXPECT_EQ(outbox(QStringLiteral("settle_ord_2_1"))->status, "pending");
    // The void is part of the creation, so a row of its own would void the order a second time.
    EXPECT_FALSE(outbox(QStringLiteral("void_ord_1")).has_value());
    const OutboxItem creation = *outbox(QStringLiteral("ord_1"));
    // The rewrite leaves the status alone: a creation that had failed is still marked as failed.
    EXPECT_EQ(creation.status, "failed");
    const Json& payload = creation.payload;
    EXPECT_EQ(payload.at("cart"), cartOf({line(101, 100, 2, 1), line(301, 50, 1, 1)}));
    EXPECT_EQ(payload.at("payment_method"), "cash");
    EXPECT_EQ(payload.at("table_number"), "5");
    EXPECT_EQ(payload.at("staff_id"), 7);
    // The time of sale stays as queued, whereas the time of the void is taken from the clock.
    EXPECT_EQ(payload.at("created_at"), "2025-03-09T09:30:00.000");
    EXPECT_EQ(payload.at("total_amount"), 290);
    EXPECT_EQ(payload.at("order_total"), 290);
    EXPECT_EQ(payload.at("order_status"), "canceled");
    EXPECT_EQ(payload.at("payment_status"), "voided");
    EXPECT_EQ(payload.at("is_voided"), true);
    EXPECT_EQ(payload.at("voided_at"), "2025-03-09T10:05:00.000");
    // The PIN rests in the database in sealed form, and the prefix marks it as such. The next
    // check opens it to prove that it is the one the void was given.
    EXPECT_TRUE(payload.at("pin").get<std::string>().starts_with("sealed:v1:"));
    EXPECT_EQ(unsealedPin(payload), voidPin);
}

// Lines stored unreadable do not stop the void: it goes out with the lines
// the creation was queued with.
TEST_F(OrderRepositoryTest, VoidOfAQueuedCreationWhoseStoredLinesCannotBeReadKeepsItsQueuedLines)
{
    openShift(41);
    LocalOrderModel stored = storedOrder(QStringLiteral("ord_1"), std::nullopt);
    // JSON cut off in the middle, so that parsing the stored lines fails.
    stored.itemsJson = QStringLiteral("[{\"menu_id\":");
    store(stored);
    const Json queuedLines = cartOf({line(101, 100, 2, 1)});
    queue(QStringLiteral("order_create"), QStringLiteral("ord_1"),
          Json{{"client_uuid", "ord_1"}, {"cart", queuedLines}}, QStringLiteral("pending"));

    test::await(_orders->voidOrder(voidOf(0), QStringLiteral("ord_1")));

    const Json payload = outbox(QStringLiteral("ord_1"))->payload;
    EXPECT_EQ(payload.at("cart"), queuedLines);
    EXPECT_EQ(payload.at("is_voided"), true);
    // The order is voided here as well, so the unreadable lines hold up neither the queued payload
    // nor the local row.
    EXPECT_EQ(order(QStringLiteral("ord_1"))->paymentStatus, "voided");
}

// Sold before this shift opened and still queued: the sale must land in its
// own shift and the void in this one, after the refunds made before it.
TEST_F(OrderRepositoryTest, VoidOfAnEarlierShiftsQueuedSaleIsQueuedOnItsOwnAndKeepsItsRefunds)
{
    openShift(std::nullopt);
    LocalOrderModel earlier = storedOrder(QStringLiteral("ord_1"), std::nullopt);
    // Before the shift opened, which marks the sale as an earlier shift's even though the row
    // names no shift of its own.
    earlier.createdAt = QStringLiteral("2025-03-09T08:30:00.000");
    store(earlier);
    const Json creation{{"client_uuid", "ord_1"}};
    queue(QStringLiteral("order_create"), QStringLiteral("ord_1"), creation, QStringLiteral("pending"));
    queue(QStringLiteral("order_refund"), QStringLiteral("refund_ord_1_1"),
          Json{{"order_client_uuid", "ord_1"}, {"client_uuid", "ord_1"}}, QStringLiteral("pending"));

    test::await(_orders->voidOrder(voidOf(0), QStringLiteral("ord_1")));

    EXPECT_EQ(outbox(QStringLiteral("ord_1"))->payload, creation);
    // Still pending, unlike the refunds withdrawn in the same-shift case. The refund and the void
    // travel as separate rows here, so each has to reach the back end.
    EXPECT_EQ(outbox(QStringLiteral("refund_ord_1_1"))->status, "pending");
    const OutboxItem voided = *outbox(QStringLiteral("void_ord_1"));
    EXPECT_EQ(voided.actionType, "order_void");
    EXPECT_EQ(voided.payload.at("order_client_uuid"), "ord_1");
    // The cash leaves the drawer that is open now, though the sale was not made in it. The amount
    // is also recorded apart, so this shift's own sales are not reduced by it.
    EXPECT_DOUBLE_EQ(drawer(), 5000 - 290);
    EXPECT_DOUBLE_EQ(cashRefundedForOtherShifts(), 290);
}

// A row of the order that a pass has taken ("syncing"), or the creation it
// delivered ("synced"), and the creation's status.
struct HeldWorkCase {
    const char* name;
    // Set separately from the held row: the creation can be free to change while another row of
    // the same order is on its way.
    const char* creationStatus;
    const char* heldAction; // none: the creation is what the pass holds
    const char* heldKey;
};

void PrintTo(const HeldWorkCase& held, std::ostream* out)
{
    *out << held.name;
}

class VoidBehindHeldWork : public OrderRepositoryTest, public ::testing::WithParamInterface<HeldWorkCase> { };

// What a pass took goes out as it was read: the void goes behind it on a row
// of its own, and nothing queued on the order is rewritten or withdrawn.
TEST_P(VoidBehindHeldWork, IsQueuedOnItsOwn)
{
    const HeldWorkCase& held = GetParam();
    openShift(41);
    store(storedOrder(QStringLiteral("ord_1"), std::nullopt));
    const Json creation{{"client_uuid", "ord_1"}};
    queue(QStringLiteral("order_create"), QStringLiteral("ord_1"), creation, QString::fromLatin1(held.creationStatus));
    const Json workOfOrder1{{"order_client_uuid", "ord_1"}, {"client_uuid", "ord_1"}};
    if (held.heldAction != nullptr) {
        // The held row, where the case has one. Its status must still be "syncing" after the void.
        queue(QString::fromLatin1(held.heldAction), QString::fromLatin1(held.heldKey), workOfOrder1,
              QStringLiteral("syncing"));
    }
    // A pending settlement that a void inside the creation would have withdrawn. Finding it
    // pending afterwards shows that the other path was taken.
    queue(QStringLiteral("order_checkout"), QStringLiteral("settle_ord_1_9"), workOfOrder1, QStringLiteral("pending"));

    test::await(_orders->voidOrder(voidOf(0), QStringLiteral("ord_1")));

    EXPECT_EQ(outbox(QStringLiteral("ord_1"))->payload, creation);
    EXPECT_EQ(outbox(QStringLiteral("ord_1"))->status, held.creationStatus);
    if (held.heldAction != nullptr) {
        EXPECT_EQ(outbox(QString::fromLatin1(held.heldKey))->status, "syncing");
    }
    EXPECT_EQ(outbox(QStringLiteral("settle_ord_1_9"))->status, "pending");
    const std::optional<OutboxItem> voided = outbox(QStringLiteral("void_ord_1"));
    ASSERT_TRUE(voided);
    EXPECT_EQ(voided->actionType, "order_void");
    // The payload names the order by client key alone, with no order id, as the back end has not
    // given this order one that is stored here.
    EXPECT_EQ(keysOf(voided->payload),
              Json({"order_client_uuid", "client_uuid", "reason_note", "reason_code", "global_restock", "pin"}));
    EXPECT_EQ(unsealedPin(voided->payload), voidPin);
}

// In the first two cases the creation itself can no longer be changed. In the last two it has
// failed and could be, but a settlement or round already taken is enough to keep the void on its
// own row.
INSTANTIATE_TEST_SUITE_P(Rows, VoidBehindHeldWork,
                         ::testing::Values(HeldWorkCase{"creation being sent", "syncing", nullptr, nullptr},
                                           HeldWorkCase{"creation sent", "synced", nullptr, nullptr},
                                           HeldWorkCase{"settlement being sent", "failed", "order_checkout",
                                                        "settle_ord_1_1"},
                                           HeldWorkCase{"round being sent", "failed", "order_fire", "fire_ord_1_2"}),
                         test::paramCaseName<HeldWorkCase>);

// An empty key counts as no key. Taken literally it would match no row, and the stored order would
// stay paid while the back end voids it.
TEST_F(OrderRepositoryTest, VoidWithAnEmptyClientKeyFindsTheOrderByItsId)
{
    store(storedOrder(QStringLiteral("ord_1"), 1002));
    _api.reply(Json{{"success", true}});

    test::await(_orders->voidOrder(voidOf(1002), QString()));

    EXPECT_EQ(order(QStringLiteral("ord_1"))->paymentStatus, "voided");
    EXPECT_EQ(_api.requests().first().path, "/orders/1002/void");
}

// The first void has an unknown key and the id 0, so there is nothing to address a request to, and
// the call ends without an error. The second has an id and is posted although no row is stored.
TEST_F(OrderRepositoryTest, VoidOfAnOrderNotStoredHerePostsOnlyWithAnId)
{
    _api.reply(Json{{"success", true}});

    test::await(_orders->voidOrder(voidOf(0), QStringLiteral("ord_unknown")));
    test::await(_orders->voidOrder(voidOf(1004)));

    ASSERT_EQ(_api.requests().size(), 1);
    EXPECT_EQ(_api.requests().first().path, "/orders/1004/void");
}

// Refunds -------------------------------------------------------------------

TEST_F(OrderRepositoryTest, TwoSingleUnitRefundsGiveBackTheWholeOrder)
{
    openShift(41);
    storeTwoTeas(QStringLiteral("ord_1"), std::nullopt);
    const Json oneUnit = Json::array({Json{{"line_index", 0}, {"menu_id", 101}, {"quantity", 1}, {"unit_price", 100}}});
    // The key holds the clock's milliseconds times 1000, so a refund is told apart from the next
    // by its time as well as by its order.
    const QString firstKey = QStringLiteral("refund_ord_1_%1").arg(_clock.now().toMSecsSinceEpoch() * 1000);

    const Json first = test::await(_orders->refundOrder(refundOf(0, oneUnit), QStringLiteral("ord_1")));

    // Offline, the call answers with a small object of its own: a status and the amount worked out
    // here. One unit of 100 plus 16 % is 116.
    EXPECT_EQ(first, Json({{"status", "queued_offline"}, {"refund_amount", 116.0}}));
    EXPECT_EQ(order(QStringLiteral("ord_1"))->paymentStatus, "partially_refunded");
    EXPECT_DOUBLE_EQ(drawer(), 5000 - 116);
    const OutboxItem queued = *outbox(firstKey);
    EXPECT_EQ(queued.actionType, "order_refund");
    EXPECT_EQ(keysOf(queued.payload),
              Json({"order_client_uuid", "client_uuid", "refund_amount", "reason", "reason_note", "items",
                    "reason_code", "pin"}));
    EXPECT_EQ(unsealedPin(queued.payload), voidPin);

    // Without this step the second refund would be made at the same instant and would form the
    // same outbox key as the first.
    _clock.advanceMs(1);
    const Json second = test::await(_orders->refundOrder(refundOf(0, oneUnit), QStringLiteral("ord_1")));

    EXPECT_EQ(second.at("refund_amount"), 116.0);
    // The refunds are added up per line: once both units have gone back, the order is no longer
    // "partially_refunded".
    EXPECT_EQ(order(QStringLiteral("ord_1"))->paymentStatus, "refunded");
    EXPECT_DOUBLE_EQ(drawer(), 5000 - 232);
}

struct RefundCase {
    const char* name;
    Json earlierItems; // refunded before, or null
    Json items;
    double amount;
    const char* paymentStatus;
    // Units of the first line marked as refunded at the end, counting the earlier refund.
    qint64 refundedQuantity;
};

void PrintTo(const RefundCase& value, std::ostream* out)
{
    *out << value.name;
}

class RefundLimits : public OrderRepositoryTest, public ::testing::WithParamInterface<RefundCase> { };

// Refunds in up to two steps and checks the amount, the status, the line's counter and the drawer.
// The amount of the earlier refund is read from its own result, so a case states only what its
// last refund gives.
TEST_P(RefundLimits, NeverGiveBackAUnitTwice)
{
    const RefundCase& refund = GetParam();
    openShift(41);
    storeTwoTeas(QStringLiteral("ord_1"), std::nullopt);
    double earlierAmount = 0;
    if (!refund.earlierItems.is_null()) {
        earlierAmount = test::await(_orders->refundOrder(refundOf(0, refund.earlierItems), QStringLiteral("ord_1")))
                            .at("refund_amount")
                            .get<double>();
        // Moves on so that the two refunds do not share an outbox key.
        _clock.advanceMs(1);
    }

    const Json result = test::await(_orders->refundOrder(refundOf(0, refund.items), QStringLiteral("ord_1")));

    EXPECT_DOUBLE_EQ(result.at("refund_amount").get<double>(), refund.amount);
    const LocalOrderModel row = *order(QStringLiteral("ord_1"));
    EXPECT_EQ(row.paymentStatus, refund.paymentStatus);
    EXPECT_EQ(row.items().first().refundedQty, refund.refundedQuantity);
    EXPECT_DOUBLE_EQ(drawer(), 5000 - earlierAmount - refund.amount);
}

// The whole first line, used as an earlier refund that leaves nothing more to give back.
const Json twoUnitsOfLine0 = Json::array({Json{{"line_index", 0}, {"quantity", 2}}});

// Five units of a line of two are cut to two, 232. An item that matches no line is refunded at its
// own price, 2 × 30 plus 16 % = 69.60, and moves no line's counter. In the last case the line is
// found by "order_menu_id" although the index 7 does not exist.
INSTANTIATE_TEST_SUITE_P(
    Orders, RefundLimits,
    ::testing::Values(RefundCase{"more units than the line has", nullptr,
                                 Json::array({Json{{"line_index", 0}, {"quantity", 5}}}), 232, "refunded", 2},
                      RefundCase{"a line already refunded in full", twoUnitsOfLine0,
                                 Json::array({Json{{"menu_id", 101}, {"quantity", 1}, {"unit_price", 100}}}), 0,
                                 "refunded", 2},
                      RefundCase{"an item matching no line", nullptr,
                                 Json::array({Json{{"menu_id", 999}, {"quantity", 2}, {"unit_price", 30}}}), 69.6,
                                 "partially_refunded", 0},
                      RefundCase{"by the back end's line id", nullptr,
                                 Json::array({Json{{"order_menu_id", 101}, {"line_index", 7}, {"quantity", 1}}}), 116,
                                 "partially_refunded", 1}),
    test::paramCaseName<RefundCase>);

// What a refund gives back, against what the customer paid for the units ----

struct RefundStep {
    // One refund of a single line. The order index counts the sales of the case from 0, so that
    // refunds can be spread over several orders of the same shift.
    int order; // which of the case's sales
    qint64 lineIndex;
    qint64 quantity;
    double amount; // worked out by hand from what was paid
};

struct PaidBackCase {
    const char* name;
    const char* tender;
    QList<CartItem> lines;
    std::optional<Json> coupon;
    std::optional<Json> manualDiscount;
    Json tax;     // null: 16 % cash, 5 % card
    double total; // what each sale took
    QList<RefundStep> refunds;
    const char* paymentStatus; // of the first sale at the end
};

void PrintTo(const PaidBackCase& value, std::ostream* out)
{
    *out << value.name;
}

class RefundsPaidBack : public OrderRepositoryTest, public ::testing::WithParamInterface<PaidBackCase> {
protected:
    // Index 0 gives the key ending in 2, which is also the fixture's default, and later sales
    // count up from there.
    static QString keyOf(int index) { return QStringLiteral("pos_1741496700000_%1").arg(index + 2); }

    // Each sale of the case, rung up offline with a customer on the ticket.
    void sellEach()
    {
        const PaidBackCase& paid = GetParam();
        // The highest order index in the steps plus one: steps for orders 0 and 1 need two sales,
        // and steps that all name order 0 need one.
        int sales = 0; // as many as the refunds name
        for (const RefundStep& step : paid.refunds) {
            sales = std::max(sales, step.order + 1);
        }
        for (int index = 0; index < sales; ++index) {
            CreateOrderPayload request = sale(QString::fromLatin1(paid.tender), paid.lines, keyOf(index));
            request.coupon = paid.coupon;
            request.manualDiscount = paid.manualDiscount;
            // Named on every tender, so the balance of 501 is there to be checked when the sale is
            // not on credit and must stay at 0.
            request.customer = Json{{"id", 501}, {"first_name", "Imran"}, {"last_name", "Qureshi"}};
            test::await(_orders->submitOrder(request));
            // The total is checked against the figure worked out by hand before a refund is
            // measured against it.
            ASSERT_DOUBLE_EQ(order(keyOf(index))->totalAmount, paid.total);
            _takings += paid.total;
        }
    }

    // What the case's sales took less what the refunds gave back so far. It is the expected
    // movement of the drawer for cash and of the balance for "khata".
    double _takings = 0;
};

// Each refund gives back what was paid for its units, discount off and tax on;
// the drawer or the customer's credit moves by it, the order shows what its
// refunds gave back together, and the offline X-report's expected cash meets
// the drawer after each.
TEST_P(RefundsPaidBack, GiveBackWhatWasPaidForTheUnits)
{
    const PaidBackCase& paid = GetParam();
    if (!paid.tax.is_null()) {
        cacheTax(paid.tax);
    }
    const ShiftSummary shift = openShift(std::nullopt);
    cacheCustomer(501, 0);
    sellEach();
    QMap<int, double> refundedOf;

    for (const RefundStep& step : paid.refunds) {
        // Gives each refund its own time and thereby its own outbox key.
        _clock.advanceMs(1);
        const Json items = Json::array({Json{{"line_index", step.lineIndex}, {"quantity", step.quantity}}});
        const Json result = test::await(_orders->refundOrder(refundOf(0, items), keyOf(step.order)));

        // The amounts follow the units' share of the total, taken over the refunds of a line
        // together so that the cents add up. Two units at 12.34 in an order of 144.63 were paid
        // 28.63: the first gives back 14.31 and the second the remaining 14.32.
        EXPECT_DOUBLE_EQ(result.at("refund_amount").get<double>(), step.amount);
        refundedOf[step.order] += step.amount;
        _takings -= step.amount;
        const bool isCash = QByteArray(paid.tender) == "cash";
        // Both sides are rounded to cents, because repeated adding and subtracting of such amounts
        // in doubles leaves tiny differences that do not matter here.
        EXPECT_EQ(money::round2(drawer()), money::round2(5000 + (isCash ? _takings : 0)));
        const bool isCredit = QByteArray(paid.tender) == "khata";
        EXPECT_EQ(money::round2(balance(501)), money::round2(isCredit ? _takings : 0));
        // Asked for after every step and not just at the end, so that a report which goes wrong
        // between two refunds is caught.
        const XReportData report = test::await(_shifts->getXReportLocally(shift));
        EXPECT_EQ(money::round2(report.expectedCash), money::round2(drawer()));
    }

    for (const auto& [index, refunded] : refundedOf.asKeyValueRange()) {
        const LocalOrderModel row = *order(keyOf(index));
        // The row and the detail built from it are both checked, since each answers for the
        // refunded amount itself.
        EXPECT_EQ(money::round2(row.refundedAmount()), money::round2(refunded));
        EXPECT_EQ(money::round2(row.toOrderDetail().refundedAmount()), money::round2(refunded));
    }
    EXPECT_EQ(order(keyOf(0))->paymentStatus, paid.paymentStatus);
}

// line() is a public static member of the fixture, which is why the case tables outside the tests
// can build lines with it. Of the 1550 here the lemonade is 350: less 10 % and plus 16 % it gives
// back 365.40.
const QList<CartItem> lemonadeAndKarahi{OrderRepositoryTest::line(201, 350, 1),
                                        OrderRepositoryTest::line(202, 1200, 1)};
const QList<CartItem> kebabsAndRaita{OrderRepositoryTest::line(301, 33, 3), OrderRepositoryTest::line(302, 100, 1)};
const Json save10{{"code", "SAVE10"}, {"type", "P"}, {"discount", 10}};

// Lemonade and karahi: 1550 less 155 (10 %) plus 16 % of 1395 = 1618.20.
// Tikkas: 1300 less 260 (20 %) plus 5 % of 1040 = 1092. Kebabs and raita: 199
// less 19.90 (10 %) plus 16 % of 179.10 = 207.76; with 10 more off, 196.16.
// One kebab was paid 34.45 and two 68.91, so the second gives back 34.46.
INSTANTIATE_TEST_SUITE_P(
    Orders, RefundsPaidBack,
    ::testing::Values(PaidBackCase{"a coupon on cash, one unit",
                                   "cash",
                                   lemonadeAndKarahi,
                                   save10,
                                   {},
                                   {},
                                   1618.2,
                                   {{0, 0, 1, 365.4}},
                                   "partially_refunded"},
                      PaidBackCase{"a manual discount on card, to the last unit",
                                   "card",
                                   {OrderRepositoryTest::line(203, 650, 2)},
                                   {},
                                   Json{{"discount_type", "percentage"}, {"value_entered", 20}},
                                   {},
                                   1092,
                                   {{0, 0, 1, 546}, {0, 0, 1, 546}},
                                   "refunded"},
                      PaidBackCase{"a coupon and a manual discount on house credit, to the last unit",
                                   "khata",
                                   kebabsAndRaita,
                                   save10,
                                   Json{{"discount_type", "fixed"}, {"value_entered", 10}},
                                   {},
                                   196.16,
                                   {{0, 1, 1, 98.57}, {0, 0, 3, 97.59}},
                                   "refunded"},
                      PaidBackCase{"a coupon without tax",
                                   "card",
                                   lemonadeAndKarahi,
                                   save10,
                                   {},
                                   Json{{"is_tax_enabled", false}},
                                   1395,
                                   {{0, 0, 1, 315}},
                                   "partially_refunded"},
                      PaidBackCase{"two partial refunds of a discounted order",
                                   "cash",
                                   kebabsAndRaita,
                                   save10,
                                   {},
                                   {},
                                   207.76,
                                   {{0, 0, 1, 34.45}, {0, 0, 1, 34.46}},
                                   "partially_refunded"},
                      PaidBackCase{"two partial refunds without a discount",
                                   "cash",
                                   {OrderRepositoryTest::line(304, 12.34, 2), OrderRepositoryTest::line(302, 100, 1)},
                                   {},
                                   {},
                                   {},
                                   144.63,
                                   {{0, 0, 1, 14.31}, {0, 0, 1, 14.32}},
                                   "partially_refunded"},
                      PaidBackCase{"partial refunds of two orders",
                                   "cash",
                                   kebabsAndRaita,
                                   save10,
                                   {},
                                   {},
                                   207.76,
                                   {{0, 0, 1, 34.45}, {1, 0, 1, 34.45}},
                                   "partially_refunded"}),
    test::paramCaseName<PaidBackCase>);

TEST_F(OrderRepositoryTest, RefundOfAnOrderWithoutTotalGivesBackNothing)
{
    LocalOrderModel stored = storedOrder(QStringLiteral("ord_1"), std::nullopt);
    // The lines keep their prices of 100 and 50, but the order cost nothing. The refund must
    // follow what was paid, not the line prices, or it would hand out money that was never taken.
    stored.subtotal = 0;
    stored.taxAmount = 0;
    stored.totalAmount = 0;
    store(stored);

    const Json result = test::await(_orders->refundOrder(
        refundOf(0, Json::array({Json{{"line_index", 0}, {"quantity", 1}}})), QStringLiteral("ord_1")));

    EXPECT_EQ(result.at("refund_amount"), 0.0);
    // One unit of several is enough for the full status here, since there is nothing left to give
    // back.
    EXPECT_EQ(order(QStringLiteral("ord_1"))->paymentStatus, "refunded");
}

TEST_F(OrderRepositoryTest, CreditRefundLowersTheBalance)
{
    // The customer is cached under id 0 and has a client uuid, so the refund has to find the
    // account by that uuid. The balance is read back the same way.
    cacheCustomer(0, 800, QStringLiteral("cust-uuid"));
    LocalOrderModel stored = storedOrder(QStringLiteral("ord_1"), std::nullopt, QStringLiteral("khata"));
    stored.customerClientUuid = QStringLiteral("cust-uuid");
    store(stored);

    test::await(_orders->refundOrder(refundOf(0, Json::array({Json{{"line_index", 1}, {"quantity", 1}}})),
                                     QStringLiteral("ord_1")));

    const auto customer = test::await(_customers.getCustomerByUuid(QStringLiteral("cust-uuid")));
    EXPECT_DOUBLE_EQ(customer->currentTabBalance, 800 - 58); // 50 × 1.16
}

// The reply's data and the status the row must take from it. The back end may state the status
// under either of two keys, or not at all.
struct RefundReplyCase {
    const char* name;
    Json data;
    const char* paymentStatus;
};

void PrintTo(const RefundReplyCase& value, std::ostream* out)
{
    *out << value.name;
}

class RefundReplies : public OrderRepositoryTest, public ::testing::WithParamInterface<RefundReplyCase> { };

// With an accepted refund the caller gets the back end's data unchanged, without the amount worked
// out here, and nothing is queued.
TEST_P(RefundReplies, SetTheStoredStatus)
{
    storeTwoTeas(QStringLiteral("ord_1"), 1001);
    _api.reply(Json{{"success", true}, {"data", GetParam().data}});

    const Json result = test::await(_orders->refundOrder(
        refundOf(1001, Json::array({Json{{"line_index", 0}, {"quantity", 1}}})), QStringLiteral("ord_1")));

    EXPECT_EQ(result, GetParam().data);
    EXPECT_EQ(order(QStringLiteral("ord_1"))->paymentStatus, GetParam().paymentStatus);
    EXPECT_EQ(_api.requests().first().path, "/orders/1001/refund");
    EXPECT_TRUE(outboxItems().isEmpty());
}

// "new_status" is free wording in any case: "Partially Refunded" is read as partial and
// "REFUND_DONE" as refunded. Without a status the row goes by its own count, and one of two units
// is partial.
INSTANTIATE_TEST_SUITE_P(
    Orders, RefundReplies,
    ::testing::Values(RefundReplyCase{"payment status", Json{{"payment_status", "refunded"}}, "refunded"},
                      RefundReplyCase{"new status partially", Json{{"new_status", "Partially Refunded"}},
                                      "partially_refunded"},
                      RefundReplyCase{"new status refund", Json{{"new_status", "REFUND_DONE"}}, "refunded"},
                      RefundReplyCase{"no status", Json::object(), "partially_refunded"}),
    test::paramCaseName<RefundReplyCase>);

// Orders of the back end's lists, each in its shift -------------------------

// This terminal's shift is row 1, numbered 41 by the back end; another
// terminal's shift may be numbered anything, 1 among it. The back end lists
// a cash sale of two teas (232) made at 09:30, after this shift opened; the
// order lists name the terminal that made a sale and may name no shift.
enum class StoredBefore { nothing, byAnOlderBuild, byThisShift };

struct MergedShiftCase {
    const char* name;
    StoredBefore stored; // an older build's row names its shift in `shift_id` alone
    // Goes into the row's `shift_id`. For a row of an older build it is the one trace of a shift,
    // and it may be a number that means another shift at the back end.
    std::optional<qint64> storedShiftId;
    std::optional<qint64> listedShiftId;  // the shift the back end's list names
    std::optional<qint64> listedTerminal; // the terminal it names; this one is 1
    // The verdict expected from the merge. It decides whether the reports count the sale and
    // whether cash given back for it is kept apart.
    bool isThisShifts;
};

void PrintTo(const MergedShiftCase& value, std::ostream* out)
{
    *out << value.name;
}

class MergedOrderShifts : public OrderRepositoryTest, public ::testing::WithParamInterface<MergedShiftCase> {
protected:
    static inline const QString key = QStringLiteral("pos_1741508200000_2");

    // Opens this terminal's shift, stores the sale as the case has it, and
    // merges the back end's list; this shift's drawer holds the sale's cash
    // when the sale is its own.
    void mergeTheListedSale()
    {
        const MergedShiftCase& merged = GetParam();
        // Makes this the terminal numbered 1, so that a listed terminal of 1 means this one and 2
        // another. It has to be set before the list is merged.
        test::await(_preferences->setString(QStringLiteral("pos_terminal_id"), QStringLiteral("1")));
        const ShiftSummary shift = openShift(41);
        // Several cases list a shift numbered 1 by the back end and depend on that number
        // equalling this shift's row key. With another row key they would pass without testing the
        // mix-up.
        ASSERT_EQ(shift.localRowId, 1);
        if (merged.stored != StoredBefore::nothing) {
            LocalOrderModel stored = storedOrder(key, 1001);
            stored.itemsJson = QString::fromStdString(cartOf({line(101, 100, 2)}).dump());
            stored.subtotal = 200;
            stored.taxAmount = 32;
            stored.totalAmount = 232;
            stored.shiftId = merged.storedShiftId;
            if (merged.stored == StoredBefore::byThisShift) {
                // A row of this shift carries both ids explicitly, which sets it apart from an
                // older build's row, where they stay unset.
                stored.localShiftId = shift.localRowId;
                stored.serverShiftId = 41;
            }
            store(stored);
        }
        if (merged.isThisShifts) {
            // Storing a row directly does not move the drawer, so the cash of the shift's own sale
            // is put in by hand. For another shift's sale the drawer stays at the float.
            test::await(_shifts->updateShiftCashDrawer(232));
        }
        Json listed{{"order_id", 1001},
                    {"client_uuid", key.toStdString()},
                    {"payment_status", "paid"},
                    {"payment_method", "cash"},
                    {"subtotal", 200.0},
                    {"tax_amount", 32.0},
                    {"total", 232.0},
                    {"created_at", "2025-03-09T09:30:00"},
                    {"items", cartOf({line(101, 100, 2)})}};
        // Left out altogether when the case has none, as in a list that names no shift, and not
        // sent as null.
        if (merged.listedShiftId) {
            listed["shift_id"] = *merged.listedShiftId;
        }
        if (merged.listedTerminal) {
            listed["terminal_id"] = *merged.listedTerminal;
        }
        _api.reply(Json{{"success", true}, {"data", {{"orders", Json::array({listed})}}}});
        // Reading the lists is what merges the back end's orders into the local store; the result
        // itself is not needed here.
        test::await(_orders->getOrders());
    }
};

// Each report expects the cash its drawer holds, before and after a cash
// refund of one tea (116), which this shift keeps apart when the sale is
// another shift's.
TEST_P(MergedOrderShifts, CountInTheirOwnShiftsReportsAndRefundsOfOthersAreKeptApart)
{
    const MergedShiftCase& merged = GetParam();
    mergeTheListedSale();

    const XReportData x = test::await(_shifts->getXReportLocally(*test::await(_shifts->getActiveShift())));
    EXPECT_EQ(x.totalOrders, merged.isThisShifts ? 1 : 0);
    // 5232 when the sale is this shift's and 5000 when it is not. A sale counted in the wrong
    // shift would put the report 232 away from the drawer.
    EXPECT_DOUBLE_EQ(x.expectedCash, drawer());

    test::await(_orders->refundOrder(refundOf(1001, Json::array({Json{{"line_index", 0}, {"quantity", 1}}})), key));
    EXPECT_DOUBLE_EQ(cashRefundedForOtherShifts(), merged.isThisShifts ? 0 : 116);

    // Read before closing, because drawer() looks at the open shift and there is none afterwards.
    const double counted = drawer();
    const CloseShiftResult z =
        test::await(_shifts->closeShiftLocally(QStringLiteral("2025-03-09T22:00:00.000"), Json::object(), counted));
    ASSERT_TRUE(z.zReport.has_value());
    // The shift's own sale of 232 less the refund of 116 leaves 116. Another shift's refund does
    // not make the cash sales negative: they stay at 0.
    EXPECT_DOUBLE_EQ(z.zReport->cashSales, merged.isThisShifts ? 116 : 0);
    // 5116 for the shift's own sale. For another's it is 4884, the float less the refund, which
    // works out only if the amount kept apart is taken off the expected cash.
    EXPECT_DOUBLE_EQ(z.zReport->expectedCash, counted);
}

// A void gives the whole sale back, and this shift keeps it apart just the same.
TEST_P(MergedOrderShifts, VoidsOfOthersAreKeptApart)
{
    mergeTheListedSale();

    test::await(_orders->voidOrder(voidOf(1001), key));

    EXPECT_DOUBLE_EQ(cashRefundedForOtherShifts(), GetParam().isThisShifts ? 0 : 232);
}

// A listed shift of 41 is this one, while a listed 1 is not, although it equals the row key. A
// list that names another terminal makes the sale foreign, unless the stored row is already tagged
// with this shift's ids. Where the list names neither another shift nor another terminal, the sale
// stays with this shift.
INSTANTIATE_TEST_SUITE_P(
    Orders, MergedOrderShifts,
    ::testing::Values(MergedShiftCase{"another terminals shift numbered as this shifts row key", StoredBefore::nothing,
                                      std::nullopt, 1, std::nullopt, false},
                      MergedShiftCase{"this shift by its back end id", StoredBefore::nothing, std::nullopt, 41,
                                      std::nullopt, true},
                      MergedShiftCase{"an older builds untagged row of another terminals shift",
                                      StoredBefore::byAnOlderBuild, std::nullopt, 7, std::nullopt, false},
                      MergedShiftCase{"an older builds row of another terminals shift numbered as this row key",
                                      StoredBefore::byAnOlderBuild, 1, 1, std::nullopt, false},
                      MergedShiftCase{"an older builds untagged row of this shift", StoredBefore::byAnOlderBuild,
                                      std::nullopt, 41, std::nullopt, true},
                      MergedShiftCase{"an older builds row the list names no shift for keeps its reading",
                                      StoredBefore::byAnOlderBuild, 41, std::nullopt, std::nullopt, true},
                      MergedShiftCase{"another terminals sale listed without a shift", StoredBefore::nothing,
                                      std::nullopt, std::nullopt, 2, false},
                      MergedShiftCase{"another terminals sale listed with this shifts row key", StoredBefore::nothing,
                                      std::nullopt, 1, 2, false},
                      MergedShiftCase{"an older builds untagged row listed for another terminal without a shift",
                                      StoredBefore::byAnOlderBuild, std::nullopt, std::nullopt, 2, false},
                      MergedShiftCase{"this shifts sale the back end names another terminal for",
                                      StoredBefore::byThisShift, 41, std::nullopt, 2, true},
                      MergedShiftCase{"a sale listed for this terminal without a shift keeps todays reading",
                                      StoredBefore::nothing, std::nullopt, std::nullopt, 1, true}),
    test::paramCaseName<MergedShiftCase>);

// Lists, details, guest checks and coupons ----------------------------------

TEST_F(OrderRepositoryTest, ListsComeFromTheLocalStoreWhenTheBackEndIsDown)
{
    store(
        storedOrder(QStringLiteral("ord_unpaid"), std::nullopt, QStringLiteral("paylater"), QStringLiteral("unpaid")));
    store(storedOrder(QStringLiteral("ord_paid"), 1001));
    store(storedOrder(QStringLiteral("ord_voided"), 1002, QStringLiteral("cash"), QStringLiteral("voided")));

    // No reply is scripted, so the lists are built from the three rows above. The voided order is
    // in the full list but counts neither as unpaid nor as recently paid.
    const OrderLists lists = test::await(_orders->getOrders());

    EXPECT_EQ(lists.orders.size(), 3);
    ASSERT_EQ(lists.unpaidOrders.size(), 1);
    EXPECT_EQ(lists.unpaidOrders.first().clientUuid, "ord_unpaid");
    ASSERT_EQ(lists.recentPaidOrders.size(), 1);
    EXPECT_EQ(lists.recentPaidOrders.first().clientUuid, "ord_paid");
}

TEST_F(OrderRepositoryTest, ListsMergeTheBackEndsOrders)
{
    _api.reply(Json{{"success", true},
                    {"data",
                     {{"orders",
                       Json::array({Json{{"order_id", 1002},
                                         {"payment_status", "unpaid"},
                                         {"total", 1566.0},
                                         {"created_at", "2025-03-09T10:20:00"}}})}}}});

    const OrderLists lists = test::await(_orders->getOrders());

    ASSERT_EQ(lists.unpaidOrders.size(), 1);
    // The merged order has no client key and no items in the reply; its back-end id is enough to
    // list it among the unpaid ones.
    EXPECT_EQ(lists.unpaidOrders.first().orderId, 1002);
    EXPECT_EQ(_api.requests().first().queryParameters, Json({{"status", "all"}, {"include_items", 1}}));
    EXPECT_EQ(_api.sentHeaders(0).value("X-Terminal-Id"), "TERM-01");
}

TEST_F(OrderRepositoryTest, ListQueryNamesOnlyAShiftTheBackEndKnows)
{
    // The shift has a local id only. That id is left out of the query, since the back end would
    // take it for the number of some other shift, while 41 is passed on.
    const ShiftSummary localShift = openShift(std::nullopt);
    _api.reply(Json{{"success", true}});
    _api.reply(Json{{"success", true}});

    test::await(_orders->getOrders(localShift.openedAt, localShift.id));
    test::await(_orders->getOrders(localShift.openedAt, 41));

    EXPECT_EQ(_api.requests()[0].queryParameters, Json({{"status", "all"}, {"include_items", 1}}));
    EXPECT_EQ(_api.requests()[1].queryParameters, Json({{"status", "all"}, {"shift_id", 41}, {"include_items", 1}}));
}

// A sale stored before the back end numbered the shift and one stored after
// are both the shift's, whichever of its ids the hub holds.
TEST_F(OrderRepositoryTest, ShiftListKeepsOrdersStoredBeforeTheShiftWasNumbered)
{
    const ShiftSummary localShift = openShift(std::nullopt);
    // Stored while the shift has only its local id; the sale after the reconciliation is stored
    // with the number 77 known.
    test::await(_orders->submitOrder(sale(QStringLiteral("cash"), {line(101, 100, 2)}, QStringLiteral("ord_row_key"))));
    test::await(_shifts->reconcileServerShiftId(*localShift.shiftUuid, 77));
    test::await(
        _orders->submitOrder(sale(QStringLiteral("cash"), {line(101, 100, 2)}, QStringLiteral("ord_server_id"))));

    // A screen opened before the reconciliation still holds the local id and a later one holds 77.
    // Both must get the same two orders.
    for (const qint64 heldShiftId : {localShift.id, qint64(77)}) {
        const OrderLists lists = test::await(_orders->getOrders(localShift.openedAt, heldShiftId));
        QStringList keys;
        for (const OrderSummary& order : lists.orders) {
            keys.append(order.clientUuid.value_or(QString()));
        }
        // The order of the list is not the subject here, so the keys are sorted before they are
        // compared.
        keys.sort();
        EXPECT_EQ(keys, QStringList({QStringLiteral("ord_row_key"), QStringLiteral("ord_server_id")}));
    }
    EXPECT_EQ(test::await(_shifts->getXReportLocally(*test::await(_shifts->getActiveShift()))).totalOrders, 2);
}

TEST_F(OrderRepositoryTest, DetailsOfAStoredOrderWithLinesNeedNoCall)
{
    // The stored order has two lines, which is what lets the details be answered without the back
    // end. A row without lines is fetched, as a later test shows.
    store(storedOrder(QStringLiteral("ord_1"), 1002));

    const OrderDetail detail = test::await(_orders->getOrderDetails(1002, QStringLiteral("ord_1")));

    EXPECT_EQ(detail.cart.size(), 2);
    EXPECT_TRUE(_api.requests().isEmpty());
}

// With an unknown key and the id 0 there is neither a row to show nor an order to ask for. The
// failure takes the form of a 404 API error, so callers handle it like one from the back end.
TEST_F(OrderRepositoryTest, DetailsOfAnOrderKnownNowhereFail)
{
    const ApiException error = test::failureOf(_orders->getOrderDetails(0, QStringLiteral("ord_unknown")));
    EXPECT_EQ(error.status(), 404);
    EXPECT_EQ(error.code(), "ORDER_NOT_FOUND");
    EXPECT_EQ(error.message(), "Order details not found locally or on server.");
}

TEST_F(OrderRepositoryTest, DetailsFetchedFromTheBackEndAreStoredAndTheLocalRowServesWhenItFails)
{
    LocalOrderModel stored = storedOrder(QStringLiteral("ord_1"), 1002);
    // An empty list of lines makes the stored row incomplete, so the details are asked from the
    // back end instead of being served from here.
    stored.itemsJson = QStringLiteral("[]");
    store(stored);
    const Json fetched{
        {"order_id", 1002},
        {"cart",
         Json::array({Json{
             {"id", 201}, {"order_menu_id", 5003}, {"name", "Seekh Kebab"}, {"price", 950.0}, {"quantity", 1}}})}};

    test::await(_orders->getOrderDetails(1002, QString())); // refused: the local row without lines
    // Scripted after the first call on purpose: that call must fail and fall back on the local
    // row, and this one must succeed.
    _api.reply(Json{{"success", true}, {"data", fetched}});
    const OrderDetail detail = test::await(_orders->getOrderDetails(1002, QStringLiteral("ord_1")));

    EXPECT_EQ(_api.requests().last().path, "/orders/1002");
    ASSERT_EQ(detail.cart.size(), 1);
    // The fetched line was written into the stored row with the back end's own line id, by which
    // later refunds can name it.
    EXPECT_EQ(order(QStringLiteral("ord_1"))->items().first().orderMenuId, 5003);
}

TEST_F(OrderRepositoryTest, GuestCheckWithoutDataIsEmpty)
{
    _api.reply(Json{{"success", true}});

    // A reply without data gives an empty object, not null, so the caller can look up fields in
    // it. The request is sent without a body.
    EXPECT_EQ(test::await(_orders->provisionalBill(1002)), Json::object());
    EXPECT_EQ(_api.requests().first().path, "/orders/1002/provisional-bill");
    EXPECT_FALSE(_api.requests().first().body.has_value());
}

TEST_F(OrderRepositoryTest, CouponCheckSendsTheTrimmedCodeAndReturnsTheVerdict)
{
    const Json verdict{{"code", "SAVE10"}, {"discount_type", "percentage"}, {"discount_value", 10}};
    _api.reply(Json{{"success", true}, {"data", verdict}});
    // A string where an object is expected. The second check must raise a type error and not hand
    // the text on as a verdict.
    _api.reply(Json("not a verdict"));

    EXPECT_EQ(test::await(
                  _orders->validateCoupon(QStringLiteral("  save10 "), std::nullopt, QStringLiteral("counter"), 1750)),
              verdict);
    EXPECT_THROW(test::await(_orders->validateCoupon(QStringLiteral("SAVE10"), 501, QStringLiteral("counter"), 1750)),
                 Json::type_error);

    // The code is trimmed but keeps its case, and without a customer the body has no "customer_id"
    // key at all.
    EXPECT_EQ(_api.requests()[0].body, Json({{"code", "save10"}, {"subtotal", 1750.0}, {"order_type", "counter"}}));
    // The repository adds no headers of its own, so no idempotency key either, unlike a submission
    // or a settlement.
    EXPECT_TRUE(_api.requests()[0].headers.fields().isEmpty());
    EXPECT_EQ(_api.requests()[1].body->at("customer_id"), 501);
}

} // namespace
