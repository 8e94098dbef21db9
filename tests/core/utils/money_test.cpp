/*
 * Checks the rounding of money amounts and of their text: halves go away from zero, and a negative
 * value that rounds to nothing is written without its minus sign.
 */
#include "core/utils/money.h"

#include <gtest/gtest.h>

TEST(Money, RoundsHalvesAwayFromZeroToTheCent)
{
    struct Case {
        double amount;
        double expected;
    };
    // 0.125 is exact in binary, so it is a true half and must become 0.13, and -0.125 must become
    // -0.13.
    const Case cases[] = {
        {0.125, 0.13}, {-0.125, -0.13}, {1234.5, 1234.5}, {0.994, 0.99}, {-41.66625, -41.67},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(money::round2(c.amount), c.expected) << c.amount;
    }
}

TEST(Money, FiguresWithoutDecimalsRoundHalvesAwayFromZero)
{
    struct Case {
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {16.5, "17"}, {2.5, "3"},  {0.5, "1"}, {-2.5, "-3"},           {16, "16"}, {5, "5"}, {16.49, "16"},
        {7.75, "8"},  {-0.4, "0"}, {0, "0"},   {1234567.5, "1234568"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(money::formatNoDecimals(c.value).toStdString(), c.expected) << c.value;
    }
}

TEST(Money, FixedTextRoundsExactHalvesAwayFromZeroWherePrintfRoundsToEven)
{
    struct Case {
        double value;
        int decimals;
        const char* expected;
    };
    // Rounding to even would give 2 for 2.5 and 0.12 for 0.125. At one decimal -0.04 gives 0.0,
    // not -0.0.
    const Case cases[] = {
        {2.5, 0, "3"},      {16.5, 0, "17"},   {-2.5, 0, "-3"},        {600.4, 0, "600"},
        {10.25, 1, "10.3"}, {10.5, 1, "10.5"}, {0.125, 2, "0.13"},     {3000, 0, "3000"},
        {-0.4, 0, "0"},     {-0.04, 1, "0.0"}, {1234.5, 2, "1234.50"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(money::fixedText(c.value, c.decimals).toStdString(), c.expected) << c.value << " / " << c.decimals;
    }
}
