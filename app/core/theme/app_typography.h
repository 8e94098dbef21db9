#pragma once

#include "core/theme/text_style.h"

#include <QColor>
#include <QString>

#include <optional>

// The text styles of the whole register, all in the "Outfit" family. Each call
// returns a new style; the colour is optional (absent = inherit).
class AppTypography {
public:
    // The family the bundled Outfit font registered under, or "Outfit" when it
    // could not be loaded (Qt then falls back to the system sans).
    static QString fontFamily();

    static TextStyle caption(std::optional<QColor> color = std::nullopt);
    static TextStyle captionRegular();
    static TextStyle captionMedium();
    static TextStyle bodySmall(std::optional<QColor> color = std::nullopt);
    static TextStyle bodyMedium(std::optional<QColor> color = std::nullopt);
    static TextStyle bodyLarge(std::optional<QColor> color = std::nullopt);
    static TextStyle labelSmall(std::optional<QColor> color = std::nullopt);
    static TextStyle labelMedium(std::optional<QColor> color = std::nullopt);
    static TextStyle labelLarge(std::optional<QColor> color = std::nullopt);
    static TextStyle titleSmall(std::optional<QColor> color = std::nullopt);
    static TextStyle titleMedium(std::optional<QColor> color = std::nullopt);
    static TextStyle titleLarge(std::optional<QColor> color = std::nullopt);
    static TextStyle headlineMedium(std::optional<QColor> color = std::nullopt);
    static TextStyle headlineLarge(std::optional<QColor> color = std::nullopt);
    static TextStyle tabularPriceSmall(std::optional<QColor> color = std::nullopt);
    static TextStyle tabularPriceMedium(std::optional<QColor> color = std::nullopt);
    static TextStyle tabularPriceLarge(std::optional<QColor> color = std::nullopt);

    // A copy of style whose only font feature is tabular figures ("tnum" = 1), so
    // the digits of prices line up in columns.
    static TextStyle tabular(TextStyle style);
};
