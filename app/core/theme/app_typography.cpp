/*
 * Builds the register's text styles from fixed sizes, weights and letter spacings. The named
 * styles pass their numbers to makeStyle, which fills in the family; two caption variants start
 * from caption() and change its weight, and the price styles pass through tabular() last. No style
 * is cached, so the family is asked for each time one is made.
 */
#include "core/theme/app_typography.h"

#include "core/theme/bundled_fonts.h"

namespace {

TextStyle makeStyle(double size, int weight, std::optional<double> letterSpacing, std::optional<QColor> color)
{
    TextStyle style;
    style.fontFamily = AppTypography::fontFamily();
    style.fontSize = size;
    style.fontWeight = weight;
    // In pixels at text scale 1, since TextStyle::font multiplies it along with the size:
    // caption's 0.2 becomes 0.3 at scale 1.5. Absent leaves the font's own spacing alone.
    style.letterSpacing = letterSpacing;
    style.color = std::move(color);
    return style;
}

} // namespace

QString AppTypography::fontFamily()
{
    const QString family = BundledFonts::outfitFamily();
    // The family is also empty before the application object exists; a style made that early keeps
    // the literal name.
    return family.isEmpty() ? QStringLiteral("Outfit") : family;
}

TextStyle AppTypography::caption(std::optional<QColor> color)
{
    return makeStyle(11, 500, 0.2, std::move(color));
}

TextStyle AppTypography::captionRegular()
{
    // Size 11 and spacing 0.2 come from caption(), so a change there reaches this style too; only
    // the weight differs, 400 for 500.
    return caption().withWeight(400);
}

TextStyle AppTypography::captionMedium()
{
    return caption().withWeight(600);
}

TextStyle AppTypography::bodySmall(std::optional<QColor> color)
{
    return makeStyle(12, 400, std::nullopt, std::move(color));
}

TextStyle AppTypography::bodyMedium(std::optional<QColor> color)
{
    return makeStyle(14, 500, std::nullopt, std::move(color));
}

TextStyle AppTypography::bodyLarge(std::optional<QColor> color)
{
    return makeStyle(16, 500, std::nullopt, std::move(color));
}

TextStyle AppTypography::labelSmall(std::optional<QColor> color)
{
    return makeStyle(10, 600, std::nullopt, std::move(color));
}

TextStyle AppTypography::labelMedium(std::optional<QColor> color)
{
    return makeStyle(12, 600, std::nullopt, std::move(color));
}

TextStyle AppTypography::labelLarge(std::optional<QColor> color)
{
    return makeStyle(13, 600, std::nullopt, std::move(color));
}

TextStyle AppTypography::titleSmall(std::optional<QColor> color)
{
    return makeStyle(14, 700, -0.1, std::move(color));
}

TextStyle AppTypography::titleMedium(std::optional<QColor> color)
{
    return makeStyle(16, 600, -0.2, std::move(color));
}

TextStyle AppTypography::titleLarge(std::optional<QColor> color)
{
    return makeStyle(18, 700, -0.3, std::move(color));
}

TextStyle AppTypography::headlineMedium(std::optional<QColor> color)
{
    return makeStyle(20, 700, -0.4, std::move(color));
}

TextStyle AppTypography::headlineLarge(std::optional<QColor> color)
{
    return makeStyle(24, 800, -0.5, std::move(color));
}

TextStyle AppTypography::tabularPriceSmall(std::optional<QColor> color)
{
    return tabular(makeStyle(12, 600, std::nullopt, std::move(color)));
}

TextStyle AppTypography::tabularPriceMedium(std::optional<QColor> color)
{
    return tabular(makeStyle(16, 700, std::nullopt, std::move(color)));
}

TextStyle AppTypography::tabularPriceLarge(std::optional<QColor> color)
{
    return tabular(makeStyle(24, 800, -0.5, std::move(color)));
}

TextStyle AppTypography::tabular(TextStyle style)
{
    // Assigning the whole map drops any features the style came with.
    style.fontFeatures = {{QStringLiteral("tnum"), 1}};
    return style;
}
