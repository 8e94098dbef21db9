#pragma once

// Money rounding shared by every pricing rule: half away from zero to two
// decimals (x × 100 to the nearest whole number, then ÷ 100), on doubles.
namespace money {

double round2(double amount);

} // namespace money
