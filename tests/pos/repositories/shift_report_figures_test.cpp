/*
 * Checks the figures that xReport, zReport and refundedAmount work out from a shift and its list
 * of orders. The tests start from the same local shift, change a field or two where needed, and
 * build orders through small helpers that wrap one another. Tables of cases then state the
 * expected figures, so a new rule usually means a new row and not a new test. Nothing is shared
 * between tests: localShift() returns a fresh value on every call. Amounts are doubles, and the
 * tests compare exactly where a figure is meant to be taken over or rounded.
 */
#include "pos/repositories/shift_report_figures.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

namespace {

using shift_report_figures::ReportOrder;

// A local shift: float 5000, drawer 6400 after a pay-in of 300 and a pay-out
// of 100, so its own cash sales are 6400 - 5000 - 300 + 100 = 1200.
ShiftSummary localShift()
{
    // No serverShiftId is set here, which is why the two whole-report tests below expect isOffline
    // to be true.
    ShiftSummary shift;
    shift.id = 3;
    shift.cashierName = QStringLiteral("Bilal Ahmed");
    shift.openingFloat = 5000;
    shift.paidIn = 300;
    shift.paidOut = 100;
    shift.cashSales = 1200;
    shift.expectedCash = 6400;
    shift.businessDate = QStringLiteral("2024-03-05");
    shift.openedAt = QStringLiteral("2024-03-05T09:00:00.000");
    return shift;
}

// Builds an order that is completed and has no items, payments list, discount or tax set. The
// total is what a tender counts when no payments list splits it; the with... helpers add the rest.
ReportOrder order(const char* method, const char* status, double total)
{
    ReportOrder made;
    made.paymentMethod = QString::fromLatin1(method);
    made.paymentStatus = QString::fromLatin1(status);
    made.orderStatus = QStringLiteral("completed");
    made.totalAmount = total;
    return made;
}

// Takes the order by value and returns the changed copy, so the helpers can be nested in one
// expression and leave the caller's order as it was.
ReportOrder withOrderStatus(ReportOrder base, const char* orderStatus)
{
    base.orderStatus = QString::fromLatin1(orderStatus);
    return base;
}

// The list goes in as raw JSON text, which lets a case hold entries that are no object, such as
// the bare 7 in a list of payments.
ReportOrder withPayments(ReportOrder base, const char* paymentsJson)
{
    base.paymentsJson = QString::fromLatin1(paymentsJson);
    return base;
}

// Raw text here too, so that a case can carry damaged lines or text that is not JSON at all.
ReportOrder withItems(ReportOrder base, const char* itemsJson)
{
    base.itemsJson = QString::fromLatin1(itemsJson);
    return base;
}

ReportOrder withDiscount(ReportOrder base, double discount)
{
    base.discountAmount = discount;
    return base;
}

// Two of four units at 250 come back, so the refund is 2 x 250 = 500. It is paired with orders
// totalling 1000, which keep 1000 - 500 = 500.
const char* twoOfFourRefunded = R"([{"price":250,"quantity":4,"refunded_qty":2}])";

// The fields default to zero, so a case names just the figures it expects to differ. Designated
// initializers must follow the declaration order, so moving a field breaks the cases that name it.
// Cash needs care: with no cash tender the report shows the shift's 1200, so such a case must say
// so.
struct Figures {
    double cash = 0;
    double digital = 0;
    double khata = 0;
    double expectedCash = 0;
    qint64 voids = 0;
    double voidAmount = 0;
    qint64 refunds = 0;
    double refundAmount = 0;
    qint64 discounts = 0;
    double discountAmount = 0;
};

struct FigureCase {
    const char* name;
    QList<ReportOrder> orders;
    Figures expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the same
// namespace as FigureCase. Without it a failing case would be printed as raw bytes instead of its
// name.
void PrintTo(const FigureCase& figureCase, std::ostream* out)
{
    *out << figureCase.name;
}

class XReportFigures : public ::testing::TestWithParam<FigureCase> { };

TEST_P(XReportFigures, SplitTendersAndCountExceptions)
{
    const FigureCase& figureCase = GetParam();
    const XReportData report = shift_report_figures::xReport(localShift(), figureCase.orders);
    const Figures& expected = figureCase.expected;

    // Voided and unpaid orders count here as well, even where they add nothing to a tender.
    EXPECT_EQ(report.totalOrders, figureCase.orders.size());
    EXPECT_DOUBLE_EQ(report.cashSales, expected.cash);
    EXPECT_DOUBLE_EQ(report.digitalSales, expected.digital);
    EXPECT_DOUBLE_EQ(report.khataSales, expected.khata);
    // For one paid cash order of 1500 this is 5000 + 1500 + 300 - 100 = 6700. Card and credit
    // sales leave it alone, since they put no cash in the drawer.
    EXPECT_DOUBLE_EQ(report.expectedCash, expected.expectedCash);
    // A void is recognised by either the order status or the payment status, and its amount is the
    // order's total.
    EXPECT_EQ(report.voidOrdersCount, expected.voids);
    EXPECT_DOUBLE_EQ(report.voidOrdersAmount, expected.voidAmount);
    // The amount is what was given back and not the order's total: 500 for the half refunded order
    // of 1000.
    EXPECT_EQ(report.refundOrdersCount, expected.refunds);
    EXPECT_DOUBLE_EQ(report.refundOrdersAmount, expected.refundAmount);
    // Discounts are counted apart from voids, so one voided order of 800 with 50 off appears in
    // both rows.
    EXPECT_EQ(report.discountOrdersCount, expected.discounts);
    EXPECT_DOUBLE_EQ(report.discountOrdersAmount, expected.discountAmount);
}

// Where a tender adds nothing the shift's own figure stands in (cash 1200,
// digital and credit 0); expected cash is 5000 + cash + 300 - 100.
INSTANTIATE_TEST_SUITE_P(
    Orders, XReportFigures,
    ::testing::Values(
        FigureCase{"no orders: the shift's own figures", {}, {.cash = 1200, .expectedCash = 6400}},
        FigureCase{"a paid cash order", {order("cash", "paid", 1500)}, {.cash = 1500, .expectedCash = 6700}},
        FigureCase{"letter case does not matter", {order("CASH", "Paid", 1500)}, {.cash = 1500, .expectedCash = 6700}},
        FigureCase{"a payments list wins over the method",
                   {withPayments(order("khata", "paid", 500),
                                 R"([{"method":"cash","amount":300},{"method":"Card","amount":200},7])")},
                   {.cash = 300, .digital = 200, .expectedCash = 5500}},
        FigureCase{"each cash entry gives back the whole refund",
                   {withItems(withPayments(order("cash", "partially_refunded", 1000),
                                           R"([{"method":"cash","amount":600},{"method":"cash","amount":400}])"),
                              twoOfFourRefunded)},
                   {.cash = 100, .expectedCash = 5300, .refunds = 1, .refundAmount = 500}},
        FigureCase{"an empty payments list splits by method",
                   {withPayments(order("online", "paid", 700), "[]")},
                   {.cash = 1200, .digital = 700, .expectedCash = 6400}},
        FigureCase{"a partially refunded cash order",
                   {withItems(order("cash", "partially_refunded", 1000), twoOfFourRefunded)},
                   {.cash = 500, .expectedCash = 5700, .refunds = 1, .refundAmount = 500}},
        FigureCase{"unpaid cash adds nothing, unpaid card adds its total",
                   {order("cash", "unpaid", 900), order("card", "unpaid", 400)},
                   {.cash = 1200, .digital = 400, .expectedCash = 6400}},
        FigureCase{"credit sales", {order("khata", "paid", 650)}, {.cash = 1200, .khata = 650, .expectedCash = 6400}},
        FigureCase{
            "a voided order counts its discount and its void, no tender",
            {withDiscount(withOrderStatus(order("cash", "voided", 800), "voided"), 50)},
            {.cash = 1200, .expectedCash = 6400, .voids = 1, .voidAmount = 800, .discounts = 1, .discountAmount = 50}},
        FigureCase{"any order status containing cancel is a void",
                   {withOrderStatus(order("card", "paid", 300), "Cancelled")},
                   {.cash = 1200, .expectedCash = 6400, .voids = 1, .voidAmount = 300}},
        // Closed money stays closed: a voided payment is a void whatever the
        // order status says, and a refunded card or credit sale keeps only
        // what was not given back.
        FigureCase{"a voided payment on a completed order is a void",
                   {order("cash", "voided", 450)},
                   {.cash = 1200, .expectedCash = 6400, .voids = 1, .voidAmount = 450}},
        FigureCase{"a partially refunded card sale",
                   {withItems(order("card", "partially_refunded", 1000), twoOfFourRefunded)},
                   {.cash = 1200, .digital = 500, .expectedCash = 6400, .refunds = 1, .refundAmount = 500}},
        FigureCase{"a fully refunded credit sale adds nothing",
                   {withItems(order("khata", "refunded", 500), R"([{"price":250,"refunded_qty":2}])")},
                   {.cash = 1200, .expectedCash = 6400, .refunds = 1, .refundAmount = 500}}));

struct RefundCase {
    const char* name;
    const char* status;
    const char* itemsJson;
    double expected;
};

// The sum is price times refunded_qty over the lines. The first case gives 100 x 2 + 50 x 1 = 250.
// A quantity of 1.9 counts as 1. At a price that is no number the sum stops but keeps what it has:
// 100 stays and the later line of 7 is not added.
TEST(RefundedAmount, SumsRefundedLinesOfRefundedOrdersOnly)
{
    const RefundCase cases[] = {
        {"refunded lines", "refunded", R"([{"price":100,"refunded_qty":2},{"price":50,"refunded_qty":1}])", 250},
        {"quantities are truncated", "partially_refunded", R"([{"price":100,"refunded_qty":1.9}])", 100},
        {"lines that are no object are skipped", "refunded", R"([3,{"price":100,"refunded_qty":1}])", 100},
        {"a damaged line ends the sum", "refunded",
         R"([{"price":100,"refunded_qty":1},{"price":"x","refunded_qty":1},{"price":7,"refunded_qty":1}])", 100},
        {"lines that do not decode", "refunded", "not json", 0},
        {"a paid order", "paid", R"([{"price":100,"refunded_qty":2}])", 0},
    };
    for (const RefundCase& refund : cases) {
        // The total of 1000 lies above every expected sum, so the limit to the order's total,
        // tested further down, plays no part here.
        ReportOrder refunded = order("cash", refund.status, 1000);
        refunded.itemsJson = QString::fromLatin1(refund.itemsJson);
        // The cases share one test body, so the name is what tells which row failed.
        EXPECT_DOUBLE_EQ(shift_report_figures::refundedAmount(refunded), refund.expected) << refund.name;
    }
}

// The drawer paid the refunded units back at what was paid for them, the
// discount off and the tax on, to the paisa.
TEST(RefundedAmount, CountsWhatTheDrawerPaidOutAndNeverMoreThanTheTotal)
{
    // The roti pays 164.8 / 1030 = 16 % tax, so 40 becomes 46.40. The lemonade loses 10 % first,
    // 350 to 315, and then gains 16 %, giving 365.40. The sale refunded whole would come to 1000 +
    // 80 = 1080 and is held to its total of 580.
    struct TaxedCase {
        const char* name;
        double subtotal;
        double taxAmount;
        double total;
        const char* itemsJson;
        double expected;
        // Stands last and has a default so that the rows without a discount can leave it out.
        double discount = 0;
    };
    // In the last row one unit comes to about 14.3145 with tax. Rounding the two together gives
    // 28.63, while twice a rounded 14.31 would give 28.62.
    const TaxedCase cases[] = {
        {"a roti of a sale taxed at 16 %", 1030, 164.8, 1194.8, R"([{"price":40,"quantity":2,"refunded_qty":1}])",
         46.4},
        {"a discounted sale refunded whole", 1000, 80, 580, R"([{"price":250,"quantity":4,"refunded_qty":4}])", 580},
        {"a lemonade of a sale with 10 % off", 1550, 223.2, 1618.2, R"([{"price":350,"quantity":1,"refunded_qty":1}])",
         365.4, 155},
        {"two units refunded one by one, 14.31 and 14.32", 124.68, 19.95, 144.63,
         R"([{"price":12.34,"quantity":2,"refunded_qty":2}])", 28.63},
    };
    for (const TaxedCase& taxed : cases) {
        ReportOrder refunded = withItems(order("cash", "partially_refunded", taxed.total), taxed.itemsJson);
        // Subtotal, tax and discount together set the share of the list price that was really
        // paid; the total passed to order() is the upper limit.
        refunded.subtotal = taxed.subtotal;
        refunded.taxAmount = taxed.taxAmount;
        refunded.discountAmount = taxed.discount;
        // The tolerance absorbs floating point noise only; it is far too small to hide an error of
        // one paisa.
        EXPECT_NEAR(shift_report_figures::refundedAmount(refunded), taxed.expected, 1e-9) << taxed.name;
    }
}

// The formula gives 0 + 500 + 0 - 2000 = -1500 here, so the report takes the 150 stored on the
// shift instead.
TEST(ShiftReportFigures, ExpectedCashAtOrBelowZeroFallsBackToTheShiftsFigure)
{
    ShiftSummary shift = localShift();
    shift.openingFloat = 0;
    shift.paidIn = 0;
    shift.paidOut = 2000;
    shift.expectedCash = 150;

    EXPECT_EQ(shift_report_figures::xReport(shift, {order("cash", "paid", 500)}).expectedCash, 150.0);
}

// The drawer gave back cash for orders other shifts took: expected cash is that
// much less, and both reports carry it as a figure of its own, to the paisa,
// while their refund rows count the shift's own orders only.
TEST(ShiftReportFigures, CashGivenBackForOtherShiftsOrdersIsAFigureOfItsOwn)
{
    // With no orders, 6400 - 116 leaves 6284. With an own refund of 500 on a 1000 cash order, the
    // drawer holds 5000 + 500 + 300 - 100 - 116 = 5584, and the refund row shows the 500 without
    // the 116.
    struct GivenBack {
        const char* name;
        double keptApart; // by the shift's row
        QList<ReportOrder> orders;
        double expectedCash;
        double cashBack;
        qint64 refunds;
        double refundAmount;
    };
    const GivenBack cases[] = {
        {"no orders of its own: the shift's own cash sales", 116, {}, 6284, 116, 0, 0},
        {"a refund of its own too",
         116,
         {withItems(order("cash", "partially_refunded", 1000), twoOfFourRefunded)},
         5584,
         116,
         1,
         500},
        // 58 and 46.40 given back, and both refunds undone after refusals.
        {"given back and taken back again", 58 + 46.4 - 58 - 46.4, {}, 6400, 0, 0, 0},
    };
    for (const GivenBack& given : cases) {
        ShiftSummary shift = localShift();
        shift.cashRefundedForOtherShifts = given.keptApart;
        const XReportData x = shift_report_figures::xReport(shift, given.orders);
        // The expected figure is also passed as the counted cash, so the drawer neither exceeds
        // nor falls short in these cases.
        const ZReportData z = shift_report_figures::zReport(shift, given.orders, {}, given.expectedCash);
        EXPECT_DOUBLE_EQ(x.expectedCash, given.expectedCash) << given.name;
        EXPECT_DOUBLE_EQ(z.expectedCash, given.expectedCash) << given.name;
        // Exact on purpose: adding and subtracting 58 and 46.4 in doubles may leave a tiny
        // remainder, and the report must show a plain 0 for it.
        EXPECT_EQ(x.otherShiftsCashBack, given.cashBack) << given.name;
        EXPECT_EQ(z.otherShiftsCashBack, given.cashBack) << given.name;
        EXPECT_EQ(x.refundOrdersCount, given.refunds) << given.name;
        EXPECT_DOUBLE_EQ(x.refundOrdersAmount, given.refundAmount) << given.name;
        // This stays 0 in the Z report even in the case where the X report shows 500.
        EXPECT_EQ(z.refundOrdersAmount, 0) << given.name;
    }
}

TEST(ShiftReportFigures, OnlyAShiftWithoutServerIdIsOffline)
{
    ShiftSummary shift = localShift();
    // A server id of 0 is treated like no id at all; 77 stands for a shift the server knows.
    const std::pair<std::optional<qint64>, bool> cases[] = {{std::nullopt, true}, {0, true}, {77, false}};
    for (const auto& [serverShiftId, isOffline] : cases) {
        shift.serverShiftId = serverShiftId;
        EXPECT_EQ(shift_report_figures::xReport(shift, {}).isOffline, isOffline);
        EXPECT_EQ(shift_report_figures::zReport(shift, {}, {}, 0).isOffline, isOffline);
    }
}

TEST(ShiftReportFigures, XReportCarriesTheShiftsHeader)
{
    const XReportData report = shift_report_figures::xReport(localShift(), {});

    // The whole structs are compared, so a field left unset here must still hold its default in
    // the report. A new report field that xReport fills has to be added to this list.
    XReportData expected;
    expected.shiftId = 3;
    expected.cashierName = QStringLiteral("Bilal Ahmed");
    // The shift carries no such name; xReport supplies this text itself.
    expected.auditedByName = QStringLiteral("Manager (Offline)");
    expected.businessDate = QStringLiteral("2024-03-05");
    expected.openedAt = QStringLiteral("2024-03-05T09:00:00.000");
    expected.openingFloat = 5000;
    expected.paidIn = 300;
    expected.paidOut = 100;
    // There are no orders, so this is the shift's own figure.
    expected.cashSales = 1200;
    expected.expectedCash = 6400;
    expected.isOffline = true;
    EXPECT_EQ(report, expected);
}

TEST(ShiftReportFigures, ZReportComparesTheCountWithExpectedCashAndCountsNothing)
{
    // The discount of 20 is there to show that the Z report leaves it uncounted: no discount
    // figure is set on the expected report below.
    const QList<ReportOrder> orders = {order("cash", "paid", 1200), withDiscount(order("card", "paid", 400), 20)};

    const ZReportData report =
        shift_report_figures::zReport(localShift(), orders, QStringLiteral("2024-03-05T22:00:00.000"), 6350);

    ZReportData expected;
    expected.shiftId = 3;
    expected.cashierName = QStringLiteral("Bilal Ahmed");
    expected.businessDate = QStringLiteral("2024-03-05");
    expected.openedAt = QStringLiteral("2024-03-05T09:00:00.000");
    expected.closedAt = QStringLiteral("2024-03-05T22:00:00.000");
    expected.openingFloat = 5000;
    expected.paidIn = 300;
    expected.paidOut = 100;
    expected.cashSales = 1200;
    expected.digitalSales = 400;
    expected.expectedCash = 6400;
    expected.actualCash = 6350;
    // Counted minus expected, 6350 - 6400, so a drawer that is short gives a negative variance.
    expected.cashVariance = -50;
    expected.isOffline = true;
    EXPECT_EQ(report, expected);
}

} // namespace
