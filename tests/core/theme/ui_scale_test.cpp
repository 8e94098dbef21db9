/*
 * Pins the UI scales to their stored keys, factors and texts, and the printed names of the scales
 * and of the button and badge variants. Reading a key cannot fail: text that matches no scale
 * gives the normal one. Each scale's key is also fed back into that lookup, which keeps both
 * directions in step.
 */
#include "core/theme/kestro_badge_variant.h"
#include "core/theme/kestro_button_variant.h"
#include "core/theme/ui_scale.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

TEST(UiScale, FromKeyMatchesExactlyAndFallsBackToNormal)
{
    // Case matters, so "Spacious" with a capital falls back to normal just as an unknown, empty or
    // absent key does.
    const struct {
        std::optional<QString> key;
        UiScale::Value expected;
    } cases[] = {
        {QStringLiteral("compact"), UiScale::compact},
        {QStringLiteral("normal"), UiScale::normal},
        {QStringLiteral("spacious"), UiScale::spacious},
        {QStringLiteral("Spacious"), UiScale::normal},
        {QStringLiteral("large"), UiScale::normal},
        {QString(), UiScale::normal},
        {std::nullopt, UiScale::normal},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(UiScale::fromKey(testCase.key), testCase.expected)
            << testCase.key.value_or(QStringLiteral("<absent>")).toStdString();
    }
}

TEST(UiScale, EachScaleCarriesItsFactorKeyLabelAndDescription)
{
    const struct {
        UiScale::Value scale;
        double factor;
        const char* key;
        const char* label;
        const char* description;
    } expected[] = {
        {UiScale::compact, 0.85, "compact", "Compact",
         "Higher information density, optimal for 7\"-8\" mobile tablets"},
        {UiScale::normal, 1.0, "normal", "Standard", "Balanced layout for 10\"-12\" counter displays"},
        {UiScale::spacious, 1.15, "spacious", "Spacious",
         "Larger touch targets and typography for 15\"+ touch monitors"},
    };
    // This must stop the test on a mismatch, because the loop indexes values() by the table's
    // length and would read past the end of a shorter list. The order has to match the table too.
    ASSERT_EQ(UiScale::values().size(), std::size(expected));
    for (std::size_t index = 0; index < std::size(expected); ++index) {
        const UiScale scale = UiScale::values()[index];
        EXPECT_EQ(scale, expected[index].scale);
        EXPECT_DOUBLE_EQ(scale.factor(), expected[index].factor);
        EXPECT_EQ(scale.key(), QString::fromLatin1(expected[index].key));
        EXPECT_EQ(scale.label(), QString::fromLatin1(expected[index].label));
        EXPECT_EQ(scale.description(), QString::fromLatin1(expected[index].description));
        // The conversion is called by name so that the comparison is made with the plain Value,
        // not with the object around it.
        EXPECT_EQ(UiScale::fromKey(scale.key()), scale.operator UiScale::Value());
    }
}

TEST(UiScale, EnumerationsGiveTypeDotValueTextForms)
{
    // UiScale is a class around its Value and prints itself through a member, while the variants
    // go through a free function.
    EXPECT_EQ(UiScale(UiScale::compact).toString(), QStringLiteral("UiScale.compact"));
    EXPECT_EQ(toString(KestroButtonVariant::outline), QStringLiteral("KestroButtonVariant.outline"));
    EXPECT_EQ(toString(KestroBadgeVariant::neutral), QStringLiteral("KestroBadgeVariant.neutral"));
}
