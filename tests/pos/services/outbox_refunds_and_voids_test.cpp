// Refunds and voids made here, online or while the back end was away and then
// drained, through the real repositories and the back end in process: the
// order ends as the cashier left it on both sides, and every shift's expected
// cash, here and there, is what its drawer holds.
#include "pos/services/outbox_sync_service.h"

#include "core/constants/outbox_actions.h"
#include "core/models/x_report_data.h"
#include "core/models/z_report_data.h"
#include "core/utils/money.h"
#include "pos/presentation/screens/orders/order_detail_presentation.h"
#include "pos/services/offline_till_fixture.h"
#include "support/await.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using test::await;

// Every shift's float. A sale is two units of 100: 232 in cash or on house
// credit (16 % tax), 210 by card (5 %).
constexpr double floatCash = 5000;

class OutboxRefundsAndVoidsTest : public test::OfflineTillFixture {
protected:
    // The back end is reachable again and the queue is drained once.
    void drain()
    {
        const auto service = makeService();
        pointApiAt(_backend.port());
        _backend.clearRequests();
        await(service->syncPendingOutbox());
        EXPECT_EQ(service->state().pendingCount, 0);
        EXPECT_EQ(service->state().deadLetterCount, 0);
    }
};

// An order sold, refunded in part and voided, all while the back end was
// away. Before, its queued refund followed the voided creation: the back end
// made the order "partially_refunded" and counted the rest as a cash sale,
// and the merge brought that back, so the hub offered the void again.
TEST_F(OutboxRefundsAndVoidsTest, AnOfflineSaleRefundedAndVoidedEndsVoidedThereAndHere)
{
    openShiftOnline(QStringLiteral("shift_a"));
    goOffline();
    const QString sale = sellInOpenShift(QStringLiteral("cash"));
    refundOneUnit(sale);
    voidOrder(sale);
    ASSERT_DOUBLE_EQ(drawer(), floatCash);

    drain();

    EXPECT_EQ(actionRequests(), QStringList{QStringLiteral("POST /orders/sync")});
    EXPECT_EQ(backEndOrder(sale).at("payment_status"), "voided");
    const Json shift = await(_api->get(QStringLiteral("/shifts/current"))).at("data").at("shift");
    EXPECT_DOUBLE_EQ(shift.at("cash_sales").get<double>(), 0) << shift.dump();
    EXPECT_DOUBLE_EQ(shift.at("expected_cash").get<double>(), drawer()) << shift.dump();
    await(_orders.getOrders());
    const OrderDetail detail = await(_orders.getOrderDetails(serverIdOf(sale), sale));
    EXPECT_TRUE(detail.isVoided());
    const QList<OrderAction> actions = OrderDetailPresentation::actionsOf(detail, {});
    EXPECT_FALSE(actions.contains(OrderAction::voidOrder));
    EXPECT_FALSE(actions.contains(OrderAction::refundItems));
}

// Once the sale has reached the back end, its refund and void made offline
// are each sent, in the order they were made.
TEST_F(OutboxRefundsAndVoidsTest, ARefundAndAVoidOfASyncedSaleBothGoRefundFirst)
{
    openShiftOnline(QStringLiteral("shift_a"));
    goOffline();
    const QString sale = sellInOpenShift(QStringLiteral("cash"));
    drain();
    goOffline();
    refundOneUnit(sale);
    voidOrder(sale);

    drain();

    const qint64 orderId = serverIdOf(sale);
    EXPECT_EQ(actionRequests(),
              (QStringList{QStringLiteral("POST /orders/%1/refund").arg(orderId),
                           QStringLiteral("POST /orders/%1/void").arg(orderId)}));
    EXPECT_EQ(backEndOrder(sale).at("payment_status"), "voided");
    const Json shift = await(_api->get(QStringLiteral("/shifts/current"))).at("data").at("shift");
    EXPECT_DOUBLE_EQ(shift.at("expected_cash").get<double>(), floatCash) << shift.dump();
    EXPECT_DOUBLE_EQ(drawer(), floatCash);
}

// Where the order was sold: in the shift open now, in the shift before it
// (closed, the next opened, with the back end answering), or in the shift
// before it while the back end was away, the sale, the close and the next
// opening all still queued when it is voided.
enum class SoldIn { thisShift, earlierShift, earlierShiftStillQueued };

struct GivenBackCase {
    std::string name;
    bool isVoid; // else one unit refunded
    const char* tender;
    SoldIn soldIn;
    bool isOnline;       // else made with the back end away, then drained
    double intoDrawer;   // by the sale, in this shift
    double givenBack;    // by the drawer
    double earlierSales; // the earlier shift's takings in the sale's tender
    double ownRefunded;  // in this shift's refund row, which counts its own orders only
    double ownVoided;    // in its void row, likewise
    double cashBack;     // the drawer gave back for another shift's order, a row of its own
};

void PrintTo(const GivenBackCase& given, std::ostream* out)
{
    *out << given.name;
}

// The rows of a report that say where money went back.
struct GivenBackRows {
    qint64 refunds = 0;
    double refundAmount = 0;
    qint64 voids = 0;
    double voidAmount = 0;
    double cashBack = 0;

    bool operator==(const GivenBackRows&) const = default;
};

void PrintTo(const GivenBackRows& rows, std::ostream* out)
{
    *out << "refunds " << rows.refunds << " (" << rows.refundAmount << "), voids " << rows.voids << " ("
         << rows.voidAmount << "), cash back for other shifts " << rows.cashBack;
}

GivenBackRows rowsOf(const ShiftReportData& report)
{
    return {report.refundOrdersCount, money::round2(report.refundOrdersAmount), report.voidOrdersCount,
            money::round2(report.voidOrdersAmount), report.otherShiftsCashBack};
}

class GivenBack : public OutboxRefundsAndVoidsTest, public ::testing::WithParamInterface<GivenBackCase> {
protected:
    // The X and the back end's Z count the shift's own refunds and voids; the
    // register's own Z counts none.
    static GivenBackRows expectedRows(bool countsOrders)
    {
        const GivenBackCase& given = GetParam();
        if (!countsOrders) {
            return {.cashBack = given.cashBack};
        }
        return {given.ownRefunded > 0 ? 1 : 0, given.ownRefunded, given.ownVoided > 0 ? 1 : 0, given.ownVoided,
                given.cashBack};
    }
};

// Before, cash given back in this shift for an earlier shift's order was in no
// report: this shift's expected cash stayed above its drawer by it.
TEST_P(GivenBack, LeavesEveryShiftExpectingWhatItsDrawerHolds)
{
    const GivenBackCase& given = GetParam();
    const QString earlierShift = QStringLiteral("shift_earlier");
    const qint64 firstShiftId = openShiftOnline(earlierShift);
    if (given.soldIn == SoldIn::earlierShiftStillQueued) {
        goOffline();
    }
    const QString sale = sellInOpenShift(QString::fromLatin1(given.tender));
    if (given.soldIn == SoldIn::earlierShift) {
        closeShiftOnline(firstShiftId);
        openShiftOnline(QStringLiteral("shift_now"));
    } else if (given.soldIn == SoldIn::earlierShiftStillQueued) {
        endShiftOffline(OutboxActions::shiftClose);
        openNextShiftOffline();
    }
    if (!given.isOnline) {
        goOffline();
    }

    if (given.isVoid) {
        voidOrder(sale);
    } else {
        refundOneUnit(sale);
    }
    if (!given.isOnline) {
        drain();
    }

    const ShiftSummary shift = activeShift();
    const double drawerNow = drawer();
    EXPECT_DOUBLE_EQ(drawerNow, floatCash + given.intoDrawer - given.givenBack);
    const XReportData localX = await(_localShifts->getXReportLocally(shift));
    EXPECT_DOUBLE_EQ(localX.expectedCash, drawerNow);
    EXPECT_EQ(rowsOf(localX), expectedRows(true));
    const qint64 shiftId = shift.id;
    ASSERT_GE(shift.serverShiftId.value_or(0), 1) << "the back end knows the shift";
    const XReportData backEndX = XReportData::fromJson(backEndXReport(shiftId));
    EXPECT_DOUBLE_EQ(backEndX.expectedCash, drawerNow);
    EXPECT_EQ(rowsOf(backEndX), expectedRows(true));
    const Json zReport =
        await(_api->post(QStringLiteral("/shifts/%1/close").arg(shiftId), Json{{"counted_cash", drawerNow}}))
            .at("data")
            .at("z_report");
    EXPECT_DOUBLE_EQ(zReport.at("expected_cash").get<double>(), drawerNow) << zReport.dump();
    EXPECT_EQ(rowsOf(ZReportData::fromJson(zReport)), expectedRows(true)) << zReport.dump();
    const CloseShiftResult closed =
        await(_localShifts->closeShiftLocally(_clock.now().toString(Qt::ISODateWithMs), Json::object(), drawerNow));
    EXPECT_DOUBLE_EQ(closed.zReport->expectedCash, drawerNow);
    EXPECT_EQ(rowsOf(*closed.zReport), expectedRows(false));
    if (given.soldIn == SoldIn::thisShift) {
        return;
    }
    // The sale is counted whole in its own shift, which closed on what its drawer held.
    const Json earlier = backEndXReport(firstShiftId);
    const std::optional<ShiftSummary> earlierHere = await(_localShifts->getShiftByUuid(earlierShift));
    EXPECT_DOUBLE_EQ(earlier.at("expected_cash").get<double>(), earlierHere->expectedCash) << earlier.dump();
    const QString tender = QString::fromLatin1(given.tender);
    const char* takings = tender == QLatin1String("cash") ? "cash_sales"
        : tender == QLatin1String("khata")                ? "khata_sales"
                                                          : "digital_sales";
    EXPECT_DOUBLE_EQ(earlier.at(takings).get<double>(), given.earlierSales) << earlier.dump();
    EXPECT_EQ(backEndShiftOf(sale), firstShiftId);
}

std::vector<GivenBackCase> givenBackCases()
{
    struct Tender {
        const char* name;
        double total;
        bool isCash;
    };
    const Tender tenders[] = {{"cash", 232, true}, {"card", 210, false}, {"khata", 232, false}};
    std::vector<GivenBackCase> cases;
    for (const bool isVoid : {false, true}) {
        for (const Tender& tender : tenders) {
            for (const SoldIn soldIn : {SoldIn::thisShift, SoldIn::earlierShift}) {
                for (const bool isOnline : {true, false}) {
                    const std::string name = std::string(isVoid ? "void" : "refund") + "_of_" + tender.name
                        + "_sold_in_" + (soldIn == SoldIn::thisShift ? "this" : "an_earlier") + "_shift_"
                        + (isOnline ? "online" : "offline");
                    const double returned = isVoid ? tender.total : tender.total / 2;
                    const bool isThisShift = soldIn == SoldIn::thisShift;
                    const double givenBack = tender.isCash ? returned : 0;
                    cases.push_back({name, isVoid, tender.name, soldIn, isOnline,
                                     tender.isCash && isThisShift ? tender.total : 0, givenBack, tender.total,
                                     isThisShift && !isVoid ? returned : 0, isThisShift && isVoid ? returned : 0,
                                     isThisShift ? 0 : givenBack});
                }
            }
        }
    }
    cases.push_back({"void_of_cash_sold_in_an_earlier_shift_still_queued", true, "cash",
                     SoldIn::earlierShiftStillQueued, false, 0, 232, 232, 0, 0, 232});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Orders, GivenBack, ::testing::ValuesIn(givenBackCases()),
                         [](const auto& testCase) { return testCase.param.name; });

} // namespace
