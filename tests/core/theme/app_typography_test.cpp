/*
 * Pins the text styles of the application: the font faces registered, the values each style
 * carries and the QFont made from them. A style is a plain TextStyle value, which tabular can
 * rewrite and font turns into a QFont, at a text scale if one is given. The style functions share
 * one signature, so a single loop can hold them all against a table.
 */
#include "core/theme/app_typography.h"

#include "support/qstring_printer.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <gtest/gtest.h>

#include <functional>

TEST(AppTypography, TheBundledOutfitFontIsRegisteredInEveryWeightUsed)
{
    EXPECT_EQ(AppTypography::fontFamily(), QStringLiteral("Outfit"));
    const QStringList styles = QFontDatabase::styles(QStringLiteral("Outfit"));
    // These faces stand for the weights 400, 500, 600, 700 and 800, which are the ones the style
    // table below asks for.
    for (const char* style : {"Regular", "Medium", "SemiBold", "Bold", "ExtraBold"}) {
        EXPECT_TRUE(styles.contains(QString::fromLatin1(style))) << style;
    }
    // The font really drawn is Outfit, not a substitute.
    EXPECT_EQ(QFontInfo(AppTypography::headlineLarge().font()).family(), QStringLiteral("Outfit"));
}

TEST(AppTypography, StylesFollowTheirTable)
{
    using Style = std::function<TextStyle(std::optional<QColor>)>;
    const struct {
        const char* name;
        Style style;
        double size;
        int weight;
        // An empty optional means the style sets no spacing at all, which the comparison keeps
        // apart from a spacing of 0.
        std::optional<double> letterSpacing;
        bool tabular;
    } table[] = {
        {"caption", &AppTypography::caption, 11, 500, 0.2, false},
        {"bodySmall", &AppTypography::bodySmall, 12, 400, std::nullopt, false},
        {"bodyMedium", &AppTypography::bodyMedium, 14, 500, std::nullopt, false},
        {"bodyLarge", &AppTypography::bodyLarge, 16, 500, std::nullopt, false},
        {"labelSmall", &AppTypography::labelSmall, 10, 600, std::nullopt, false},
        {"labelMedium", &AppTypography::labelMedium, 12, 600, std::nullopt, false},
        {"labelLarge", &AppTypography::labelLarge, 13, 600, std::nullopt, false},
        {"titleSmall", &AppTypography::titleSmall, 14, 700, -0.1, false},
        {"titleMedium", &AppTypography::titleMedium, 16, 600, -0.2, false},
        {"titleLarge", &AppTypography::titleLarge, 18, 700, -0.3, false},
        {"headlineMedium", &AppTypography::headlineMedium, 20, 700, -0.4, false},
        {"headlineLarge", &AppTypography::headlineLarge, 24, 800, -0.5, false},
        {"tabularPriceSmall", &AppTypography::tabularPriceSmall, 12, 600, std::nullopt, true},
        {"tabularPriceMedium", &AppTypography::tabularPriceMedium, 16, 700, std::nullopt, true},
        {"tabularPriceLarge", &AppTypography::tabularPriceLarge, 24, 800, -0.5, true},
    };
    const QColor red(Qt::red);
    for (const auto& row : table) {
        // Names the row in a failure message, since every row fails on the same lines.
        SCOPED_TRACE(row.name);
        const TextStyle plain = row.style(std::nullopt);
        EXPECT_EQ(plain.fontFamily, QStringLiteral("Outfit"));
        EXPECT_DOUBLE_EQ(plain.fontSize, row.size);
        EXPECT_EQ(plain.fontWeight, row.weight);
        EXPECT_EQ(plain.letterSpacing, row.letterSpacing);
        // A feature missing from the map reads as 0, so a style counts as not tabular whether it
        // leaves tnum out or switches it off.
        EXPECT_EQ(plain.fontFeatures.value(QStringLiteral("tnum"), 0), row.tabular ? 1 : 0);
        // Without a colour the style must leave it unset, not pick a default; the same function
        // given red must carry red.
        EXPECT_FALSE(plain.color.has_value());
        EXPECT_EQ(row.style(red).color, red);
    }
}

TEST(AppTypography, CaptionVariantsHaveNoColourAndTheirOwnWeight)
{
    // The plain caption weighs 500 in the table above; these two lie on either side of it at the
    // same size.
    EXPECT_EQ(AppTypography::captionRegular().fontWeight, 400);
    EXPECT_EQ(AppTypography::captionMedium().fontWeight, 600);
    EXPECT_FALSE(AppTypography::captionRegular().color.has_value());
    EXPECT_FALSE(AppTypography::captionMedium().color.has_value());
    EXPECT_DOUBLE_EQ(AppTypography::captionMedium().fontSize, 11);
}

TEST(AppTypography, TabularKeepsOnlyTheTabularFeature)
{
    const TextStyle small = AppTypography::tabular(AppTypography::bodySmall());
    EXPECT_DOUBLE_EQ(small.fontSize, 12);
    EXPECT_EQ(small.fontWeight, 400);
    // The whole map is compared, so any feature besides tnum would fail the check.
    const QMap<QString, int> onlyTnum{{QStringLiteral("tnum"), 1}};
    EXPECT_EQ(small.fontFeatures, onlyTnum);

    // Here the style already has features, one of them tnum switched off. The result must drop
    // liga instead of merging it, and turn tnum from 0 to 1.
    TextStyle withOthers = AppTypography::bodySmall();
    withOthers.fontFeatures = {{QStringLiteral("liga"), 0}, {QStringLiteral("tnum"), 0}};
    EXPECT_EQ(AppTypography::tabular(withOthers).fontFeatures, onlyTnum);
}

TEST(AppTypography, FontScalesWithTheTextScale)
{
    const TextStyle style = AppTypography::titleLarge();
    // Pixel sizes are whole numbers rounded to the nearest: 18 × 1.15 = 20.7 gives 21, and 18 ×
    // 0.85 = 15.3 gives 15.
    EXPECT_EQ(style.font().pixelSize(), 18);
    EXPECT_EQ(style.font(1.15).pixelSize(), 21);
    EXPECT_EQ(style.font(0.85).pixelSize(), 15);
    EXPECT_EQ(style.font().weight(), QFont::Bold);
}
