#pragma once

#include "core/utils/json.h"

#include <QString>
#include <QStringList>

namespace e2e {

class Day;

// What a cashier does at the till's start and end, on more than one stage.

// Picks the seed's cashier on the PIN pad once it shows and types her PIN.
void signInTheCashier(Day& day);
// Taps `pin` on the PIN pad while it shows; the screen decides what follows.
void typeStaffPin(Day& day, const QString& pin);
// From the PIN pad: the cashier signs in, meets the shift gate and opens the
// next shift with `openingFloat`, which the day's ledger starts afresh from.
void openTheNextShift(Day& day, double openingFloat);
// The back end's open shift on this terminal; 0 without one.
qint64 openShiftId(Day& day);
// The back end's X-report figures of shift `shiftId`, open or closed.
Json shiftFigures(Day& day, qint64 shiftId);
// An amount as the register shows it, a minus before the currency when below zero.
QString signedRupees(double amount);

// With the till control centre open: it counts the orders the day's ledger
// holds (all of them, the settled ones, the open ones).
void expectTheTillCountsTheDaysOrders(Day& day);
// The X-report from the open till control centre, with the manager's PIN;
// its dialog shows.
void openTheXReport(Day& day);
// The shown X-report's slip, printed and read back from the cashier's printer;
// it counts the orders the day's ledger holds.
QStringList printTheXReport(Day& day);
// The figure the shown report's slip has on the row `label`.
QString slipValue(Day& day, const QString& label);
// Back from the X-report to the till control centre.
void closeTheXReport(Day& day);
// From the register: the X-report of the open shift, with the manager's PIN,
// shows the ledger's float, cash takings, debts paid in cash and expected cash (its picture
// kept as `pictureName` when one is given); then back to the register.
void expectTheXReportToMeetTheDrawer(Day& day, const QString& pictureName = {});
// Counts `amount` (whole rupees) into the blind count, note by note, then the coins.
void countIntoTheDrawer(Day& day, double amount);
// From the register: the shift ended on a blind count of the whole rupees the
// ledger's drawer holds; the Z-report expects all of the ledger's drawer (its
// picture kept as `pictureName` when one is given), and the till locks.
void closeTheShiftOnTheDrawersCount(Day& day, const QString& pictureName = {});

// From the register: the shift ended as waste on the manager's PIN, which
// voids the open tabs (`tabLabels` in the day's ledger), then closed on a
// blind count of the whole rupees the ledger's drawer holds (the picture after
// the count kept as `pictureName` when one is given); the till locks.
void endTheShiftAsWaste(Day& day, const QStringList& tabLabels, const QString& pictureName = {});

} // namespace e2e
