#include "core/utils/money.h"

#include <gtest/gtest.h>

TEST(Money, RoundsHalvesAwayFromZeroToTheCent)
{
    struct Case {
        double amount;
        double expected;
    };
    const Case cases[] = {
        {0.125, 0.13}, {-0.125, -0.13}, {1234.5, 1234.5}, {0.994, 0.99}, {-41.66625, -41.67},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(money::round2(c.amount), c.expected) << c.amount;
    }
}
