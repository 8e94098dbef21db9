#pragma once

#include <QString>

#include <optional>

namespace e2e {

class Day;
struct DayAfterRestart;

// The day's stages, in the order the day runs them; each starts where the one
// before it ended. A stage checks with EXPECT_/ADD_FAILURE and ends early by
// throwing (the Day's helpers throw StageFailure when the register never
// shows what they wait for).

// The dine-in table whose two rounds stage two fires and stage three settles.
inline const QString tableSeven = QStringLiteral("table 7");

// The seed tenant paired, the seed cashier signed in, a shift opened with a float.
void pairAndOpenTheTill(Day& day);
// A dine-in table's two rounds fired to the kitchen, each docket with only its
// own lines and the table it goes to.
void fireTwoRoundsForATable(Day& day);
// That table settled by cash with change: the receipt kicks the drawer, the back end holds it paid.
void settleTheTableByCash(Day& day);
// A takeaway with a coupon and a manual discount the manager approves, settled
// by card: its dockets say it is a takeaway, the tikka's badge follows the
// sale, and the till and its X-report count the day's two orders.
void takeawayWithDiscountsByCard(Day& day);
// Two house-credit sales to a seed customer: one the customer approves on the
// phone, one past the credit limit that only a manager's override lets through
// and that is then voided, which gives the customer its charge back.
void houseCreditSales(Day& day);
// The back end away and no link: two cash sales (one fired to the kitchen
// first), a void and a partial refund with the manager's PIN, a cash drop, all
// queued where the register says it is offline.
void workThroughAnOutage(Day& day);
// The back end and the link back: the queue drains untouched, the back end and
// the orders hub hold each order once, by the back end's numbers.
void reconnectAndDrain(Day& day);
// An X-report, then the shift closed on a blind count: both reports' figures are
// the ledger's, the count one note short of the drawer.
void closeTheShiftWithABlindCount(Day& day);
// The next shift opened; the register locks itself after the idle time and
// opens only to the cashier's PIN.
void lockTheIdleRegister(Day& day);
// On the next shift, online: a tab in the ticket is voided in the orders hub,
// which clears the ticket with a word of why; a discounted cash sale is
// refunded in part, giving back what was paid for the unit; the back end's
// X-report meets the drawer.
void voidATabAndRefundADiscountedSale(Day& day);
// One tab parked and one in the ticket when the shift ends: both voided as
// waste on the manager's PIN, the drawer counted, and the next shift opens
// with neither ticket left to settle.
void writeOffATabAsWaste(Day& day);
// The back end away: a sale, the shift closed on a blind count, the next
// shift opened with a sale and a debt paid in cash; back online, each sale
// reaches the back end under its own shift and the back end's X-report of
// the new shift meets the drawer.
void closeAndOpenShiftsThroughAnOutage(Day& day);
// A discounted sale rung up at the Patio Register, a takeaway, and the shift
// closed on a count of its drawer; in the next shift, cash given back for
// the Patio Register's sale and for the earlier shift's (a refund online, a
// void with the back end away), and an offline sale refunded in part and
// then voided. Each X expects what the drawer holds, the earlier shift keeps
// its figures, the voided sale stays voided, and nothing is left in the queue.
void giveCashBackAcrossShifts(Day& day);
// The shift ended; the next one opened with the back end away, then, back
// online, a sale and a tab under the number the drain gave it, shown in the
// top bar, and the tab written off as waste on both sides at its end; the
// next opening met by one 503, its sale under the number the retry gave it;
// a refund given while the back end is away, then the shift closed with the
// back end back, which books the refund to it; in the next shift a refund of
// the closed one's sale paid from this drawer. Every X and Z meets its
// drawer on both sides, and nothing is left in the queue.
void keepOneOpenShiftOnBothSides(Day& day);
// With the back end away the shift closed and the next one opened, then the
// power cut and the program run again on the same folders once the back end
// is back: no pairing, the queued close and opening sent once each and
// nothing else twice, and the back end holding every order once.
void restartOnTheSameFolder(Day& day);
// The run the restart starts: the PIN pad; the register names the shift it
// opened, not the one the back end still held open, and once the queue has
// drained a sale lands in that shift; then every order of the day in the hub.
void carryOnAfterTheRestart(Day& day);
// Where the day goes on when this run is a restart; nothing when it is the first.
std::optional<DayAfterRestart> restartOfThisRun();

} // namespace e2e
