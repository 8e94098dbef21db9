#include "core/utils/money.h"

#include <cmath>

namespace money {

double round2(double amount)
{
    // std::round already rounds halves away from zero.
    return std::round(amount * 100.0) / 100.0;
}

double roundTo(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

QString fixedText(double value, int decimals)
{
    const double rounded = roundTo(value, decimals);
    // -0.04 rounds to -0.0, which would print as "-0.0".
    return QString::number(rounded == 0 ? 0.0 : rounded, 'f', decimals);
}

QString formatNoDecimals(double value)
{
    return fixedText(value, 0);
}

} // namespace money
