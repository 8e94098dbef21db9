#pragma once

#include <QString>

// Amounts and limits the cashier types, and the texts the customer hub writes
// back into its fields and labels.
namespace TypedAmount {

// The text with blanks trimmed, read as a decimal number; 0 when it is not a
// finite number ("abc", "nan", "inf"), so nothing non-finite is ever sent.
double read(const QString& text);

// For an editable field: no decimals when whole ("2500"), else exactly two
// ("750.50").
QString fieldText(double amount);

// A percentage in a label: "16" when whole, else its shortest decimal form ("17.5").
QString rateText(double percent);

// A percentage in its plain decimal form, always with a decimal point ("2.0", "2.5").
QString plainDecimalText(double percent);

} // namespace TypedAmount
