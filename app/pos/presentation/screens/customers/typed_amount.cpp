/*
 * Converts between typed text and doubles; the writers choose their format by whether the value is
 * whole.
 */
#include "pos/presentation/screens/customers/typed_amount.h"

#include "core/utils/money.h"

#include <QLocale>

#include <cmath>

namespace {

bool isWhole(double value)
{
    return std::floor(value) == value;
}

// Shortest text that reads back as the same double, never in exponent form.
QString shortestText(double value)
{
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

} // namespace

namespace TypedAmount {

double read(const QString& text)
{
    bool isNumber = false;
    const double value = text.trimmed().toDouble(&isNumber);
    return isNumber && std::isfinite(value) ? value : 0;
}

QString fieldText(double amount)
{
    return money::fixedText(amount, isWhole(amount) ? 0 : 2);
}

QString rateText(double percent)
{
    return isWhole(percent) ? money::formatNoDecimals(percent) : shortestText(percent);
}

QString plainDecimalText(double percent)
{
    return isWhole(percent) ? money::fixedText(percent, 1) : shortestText(percent);
}

} // namespace TypedAmount
