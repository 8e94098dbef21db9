#include "core/utils/money.h"

#include <cmath>

namespace money {

double round2(double amount)
{
    // std::round already rounds halves away from zero.
    return std::round(amount * 100.0) / 100.0;
}

QString formatNoDecimals(double value)
{
    const double whole = std::round(value);
    // -0.4 rounds to -0, which prints as "0".
    return QString::number(whole == 0 ? 0.0 : whole, 'f', 0);
}

} // namespace money
