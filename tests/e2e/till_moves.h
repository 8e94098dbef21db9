#pragma once

#include <QString>
#include <QStringList>

namespace e2e {

class Day;

// What a cashier does at the till's start and end, on more than one stage.

// Picks the seed's cashier on the PIN pad once it shows and types her PIN.
void signInTheCashier(Day& day);
// Taps `pin` on the PIN pad while it shows; the screen decides what follows.
void typeStaffPin(Day& day, const QString& pin);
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
// Back from the X-report to the till control centre.
void closeTheXReport(Day& day);

} // namespace e2e
