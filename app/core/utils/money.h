#pragma once

#include <QString>

// Money rounding shared by every pricing rule: half away from zero to two
// decimals (x × 100 to the nearest whole number, then ÷ 100), on doubles.
namespace money {

double round2(double amount);

// `value` rounded half away from zero to `decimals` places, as money is.
double roundTo(double value, int decimals);

// `value` as text with exactly `decimals` decimals, rounded by roundTo: 2.5
// with none gives "3" and 10.25 with one "10.3", where printf-style
// formatting rounds an exact half to even. A value that rounds to zero never
// shows a minus sign.
QString fixedText(double value, int decimals);

// `value` with no decimals: fixedText(value, 0). A tax rate on a receipt, say.
QString formatNoDecimals(double value);

} // namespace money
