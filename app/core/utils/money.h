#pragma once

#include <QString>

// Money rounding shared by every pricing rule: half away from zero to two
// decimals (x × 100 to the nearest whole number, then ÷ 100), on doubles.
namespace money {

double round2(double amount);

// A figure shown or printed with no decimals (a tax rate on a receipt), rounded
// the way money is: half away from zero, so 16.5 gives "17" and 2.5 gives "3".
// Never printf-style formatting, which rounds an exact half to even.
QString formatNoDecimals(double value);

} // namespace money
