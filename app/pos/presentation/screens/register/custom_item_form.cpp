/*
 * Turns the dialog's raw text into a checked entry and does the arithmetic of the price chips.
 * validate, addPreset and entryFor all read the price through readPrice, so they agree on what
 * counts as a number. Nothing is kept between calls.
 */
#include "pos/presentation/screens/register/custom_item_form.h"

#include <cmath>

namespace CustomItemForm {

std::optional<double> readPrice(const QString& text)
{
    bool isNumber = false;
    const double value = text.trimmed().toDouble(&isNumber);
    if (!isNumber || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

CustomItemErrors validate(const QString& title, const QString& price)
{
    CustomItemErrors errors;
    if (title.trimmed().isEmpty()) {
        errors.title = titleRequired;
    }
    if (price.trimmed().isEmpty()) {
        errors.price = priceRequired;
    } else if (const std::optional<double> value = readPrice(price); !value || *value < 0) {
        // The empty optional is tested before it is dereferenced; a price of 0 passes, -1 does
        // not.
        errors.price = priceInvalid;
    }
    return errors;
}

QString addPreset(const QString& price, int amount)
{
    const double sum = readPrice(price).value_or(0) + amount;
    // "50" plus 50 gives "100"; "49.5" plus 50 is 99.5 and gives "99.50".
    if (sum == std::trunc(sum)) {
        return QString::number(sum, 'f', 0);
    }
    return QString::number(sum, 'f', 2);
}

std::optional<CustomItemEntry> entryFor(const QString& title, const QString& price, qint64 quantity,
                                        const QString& note)
{
    if (validate(title, price) != CustomItemErrors{}) {
        return std::nullopt;
    }
    const QString trimmedNote = note.trimmed();
    // validate has passed, so readPrice holds a value here. A quantity below 1 becomes 1, and a
    // blank note becomes none.
    return CustomItemEntry{title.trimmed(), *readPrice(price), std::max<qint64>(quantity, 1),
                           trimmedNote.isEmpty() ? std::nullopt : std::optional<QString>(trimmedNote)};
}

QString presetLabel(int amount)
{
    return QStringLiteral("+ Rs. %1").arg(amount);
}

} // namespace CustomItemForm
