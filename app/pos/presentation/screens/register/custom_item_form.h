#pragma once

#include <QList>
#include <QString>

#include <optional>

// A valid custom line, ready for the ticket.
struct CustomItemEntry {
    QString title;
    double price = 0;
    qint64 quantity = 1;
    std::optional<QString> note;

    bool operator==(const CustomItemEntry&) const = default;
};

struct CustomItemErrors {
    std::optional<QString> title;
    std::optional<QString> price;

    bool operator==(const CustomItemErrors&) const = default;
};

// The custom item dialog's form without a window: checked only on confirm.
namespace CustomItemForm {

inline const QList<int> presetAmounts{50, 100, 500, 1000};

inline const QString titleRequired = QStringLiteral("Please enter an item name or description");
inline const QString priceRequired = QStringLiteral("Please enter a price");
inline const QString priceInvalid = QStringLiteral("Please enter a valid price (>= 0)");

// The trimmed text as a finite number; "nan" and "inf" are not prices.
std::optional<double> readPrice(const QString& text);
CustomItemErrors validate(const QString& title, const QString& price);
// Chips always add: a price that is not a number counts as 0. A whole sum is
// written without decimals, else with exactly two.
QString addPreset(const QString& price, int amount);
// The entry when the form is valid.
std::optional<CustomItemEntry> entryFor(const QString& title, const QString& price, qint64 quantity,
                                        const QString& note);
// "+ Rs. 50": the currency here is fixed text.
QString presetLabel(int amount);

} // namespace CustomItemForm
