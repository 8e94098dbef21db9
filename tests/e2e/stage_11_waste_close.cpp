#include "e2e/counter_moves.h"
#include "e2e/day.h"
#include "e2e/seed_menu.h"
#include "e2e/stages.h"
#include "e2e/till_moves.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

namespace e2e {

namespace {

const QString tableFive = QStringLiteral("table 5");
const QString tableSix = QStringLiteral("table 6");
const QString nothingParked = QStringLiteral("Hold / Park Ticket");
constexpr double thirdShiftFloat = 3000;

// With table 6's tab parked and table 5's in the ticket, the shift ends and
// both tabs are voided as waste on the manager's PIN; the drawer is counted
// to the rupee.
void writeOffTheTabsAndEndTheShift(Day& day, qint64 shiftId)
{
    const qint64 parkedId = fireATabAndRecallIt(day, QStringLiteral("6"), tableSix);
    day.tap(QStringLiteral("cartPark"));
    day.waitFor(QStringLiteral("cartEmpty"));
    const qint64 orderId = fireATabAndRecallIt(day, QStringLiteral("5"), tableFive);
    endTheShiftAsWaste(day, {tableFive, tableSix}, QStringLiteral("stage-11-after-the-count.png"));

    for (const qint64 id : {orderId, parkedId}) {
        const Json order = day.backendGet(QStringLiteral("/orders/%1").arg(id));
        EXPECT_EQ(order.value("payment_status", ""), "voided") << order.dump();
    }
    const Json current = day.backendGet(QStringLiteral("/shifts/current"));
    EXPECT_EQ(current.value("has_active_shift", true), false)
        << "shift " << shiftId << " is still open: " << current.dump();
}

} // namespace

void writeOffATabAsWaste(Day& day)
{
    const qint64 shiftId = day.backendGet(QStringLiteral("/shifts/current")).at("shift").value("id", qint64{0});
    writeOffTheTabsAndEndTheShift(day, shiftId);

    // The written-off tabs are in no ticket of the next shift: nothing of them can be settled again.
    openTheNextShift(day, thirdShiftFloat);
    day.waitFor(QStringLiteral("cartEmpty"));
    EXPECT_EQ(day.find(QStringLiteral("cartPark"))->toolTip(), nothingParked) << "a written-off tab is still parked";
}

} // namespace e2e
