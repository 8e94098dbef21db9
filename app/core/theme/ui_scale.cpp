/*
 * Answers each question about a display scale from one constant table, with the enumerator's
 * number picking the row; fromKey goes the other way by comparing key() of each scale in turn.
 */
#include "core/theme/ui_scale.h"

namespace {

struct UiScaleData {
    double factor;
    // Stored as the preference, so after a rename fromKey reads values saved earlier as normal.
    const char* key;
    const char* label;
    const char* description;
};

// Indexed by UiScale::Value.
constexpr std::array<UiScaleData, 3> scaleTable{{
    {0.85, "compact", "Compact", "Higher information density, optimal for 7\"-8\" mobile tablets"},
    {1.0, "normal", "Standard", "Balanced layout for 10\"-12\" counter displays"},
    {1.15, "spacious", "Spacious", "Larger touch targets and typography for 15\"+ touch monitors"},
}};

} // namespace

double UiScale::factor() const
{
    // The index is not range-checked, so a new enumerator needs its row at the same position.
    return scaleTable[_value].factor;
}

QString UiScale::key() const
{
    return QString::fromLatin1(scaleTable[_value].key);
}

QString UiScale::label() const
{
    return QString::fromLatin1(scaleTable[_value].label);
}

QString UiScale::description() const
{
    return QString::fromLatin1(scaleTable[_value].description);
}

QString UiScale::toString() const
{
    return QStringLiteral("UiScale.") + key();
}

const std::array<UiScale, 3>& UiScale::values()
{
    static const std::array<UiScale, 3> all{UiScale::compact, UiScale::normal, UiScale::spacious};
    return all;
}

UiScale UiScale::fromKey(const std::optional<QString>& key)
{
    if (key.has_value()) {
        for (const UiScale scale : values()) {
            // Case counts: "compact" matches, while the label "Compact" falls through to normal.
            if (scale.key() == *key) {
                return scale;
            }
        }
    }
    return UiScale::normal;
}
