#pragma once

#include <QString>

#include <optional>

// The one way an amount becomes text: the currency symbol (always followed by
// one blank) and "#,##0.00", with the minus sign before the symbol.
// The symbol and the formatter built from it are process-wide.
class CurrencyFormatter {
public:
    // An absent amount reads as zero.
    static QString format(std::optional<double> amount);

    // An empty symbol keeps the current one; the formatter is rebuilt either way.
    static void configure(const QString& symbol);
};
