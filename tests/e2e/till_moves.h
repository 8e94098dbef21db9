#pragma once

#include <QString>

namespace e2e {

class Day;

// What a cashier does at the till's start and end, on more than one stage.

// Picks the seed's cashier on the PIN pad once it shows and types her PIN.
void signInTheCashier(Day& day);
// Taps `pin` on the PIN pad while it shows; the screen decides what follows.
void typeStaffPin(Day& day, const QString& pin);
// An amount as the register shows it, a minus before the currency when below zero.
QString signedRupees(double amount);

} // namespace e2e
