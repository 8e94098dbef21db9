#include "core/utils/currency_formatter.h"

#include <QLocale>

namespace {

class StandardFormatter {
public:
    explicit StandardFormatter(QString symbol)
        : _symbol(std::move(symbol))
        // The register's locale has no number data of its own and falls back
        // to plain English: "." for decimals, "," between groups of three.
        , _locale(QLocale::English, QLocale::UnitedStates)
    {
    }

    QString format(double amount) const
    {
        const QString digits = _locale.toString(amount, 'f', 2);
        if (!digits.startsWith(QLatin1Char('-'))) {
            return _symbol + digits;
        }
        // A tiny negative remainder of floating-point arithmetic that shows as
        // zero is no debt: no minus sign before "0.00".
        const QString magnitude = digits.mid(1);
        if (magnitude == QLatin1String("0.00")) {
            return _symbol + magnitude;
        }
        return QLatin1Char('-') + _symbol + magnitude;
    }

private:
    QString _symbol;
    QLocale _locale;
};

struct FormatterState {
    // The settings record's default; every caller expects the trailing blank.
    QString symbol = QStringLiteral("Rs. ");
    // Built at first use and replaced by configure, never per amount: screens
    // format every figure on every rebuild.
    std::optional<StandardFormatter> standardFormatter;
};

FormatterState& formatterState()
{
    static FormatterState state;
    return state;
}

} // namespace

QString CurrencyFormatter::format(std::optional<double> amount)
{
    FormatterState& state = formatterState();
    if (!amount) {
        return state.symbol + QStringLiteral("0.00");
    }
    if (!state.standardFormatter) {
        state.standardFormatter.emplace(state.symbol);
    }
    return state.standardFormatter->format(*amount);
}

void CurrencyFormatter::configure(const QString& symbol)
{
    FormatterState& state = formatterState();
    if (!symbol.isEmpty()) {
        state.symbol = symbol.endsWith(QLatin1Char(' ')) ? symbol : symbol + QLatin1Char(' ');
    }
    state.standardFormatter.emplace(state.symbol);
}
