/*
 * Checks how optional amounts become text and how the symbol before them is configured. The symbol
 * stays in force from call to call, so the steps of the second test build on one another.
 */
#include "core/utils/currency_formatter.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

namespace {

// The symbol is process-wide: every case starts from and restores the default.
class CurrencyFormatterTest : public ::testing::Test {
protected:
    void SetUp() override { CurrencyFormatter::configure(QStringLiteral("Rs. ")); }
    void TearDown() override { CurrencyFormatter::configure(QStringLiteral("Rs. ")); }
};

} // namespace

TEST_F(CurrencyFormatterTest, FormatsWithSymbolGroupingTwoDecimalsAndLeadingMinus)
{
    struct Case {
        std::optional<double> amount;
        const char* expected;
    };
    // The sign follows the rounded amount: -0.004 and the last sum, about -4e-17, become zero and
    // lose their minus, while -0.5 keeps it. The tie 0.125, exact in binary, goes up to 0.13, and
    // 999.999 carries into a new group. No amount reads as zero.
    const Case cases[] = {
        {1234.5, "Rs. 1,234.50"},
        {0.0, "Rs. 0.00"},
        {std::nullopt, "Rs. 0.00"},
        {-20.0, "-Rs. 20.00"},
        {1250000.0, "Rs. 1,250,000.00"},
        {-0.5, "-Rs. 0.50"},
        {999.999, "Rs. 1,000.00"},
        {-1234567.891, "-Rs. 1,234,567.89"},
        {0.125, "Rs. 0.13"},
        {-0.004, "Rs. 0.00"},
        {0.1 + 0.2 - 0.3 - 1e-16, "Rs. 0.00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CurrencyFormatter::format(c.amount), QString::fromUtf8(c.expected));
    }
}

TEST_F(CurrencyFormatterTest, ConfigureEndsTheSymbolWithOneBlankAndIgnoresEmptyText)
{
    CurrencyFormatter::configure(QStringLiteral("$"));
    EXPECT_EQ(CurrencyFormatter::format(12.0), QStringLiteral("$ 12.00"));
    EXPECT_EQ(CurrencyFormatter::format(std::nullopt), QStringLiteral("$ 0.00"));

    // Empty text leaves "$" in force, as the next amount shows.
    CurrencyFormatter::configure(QString());
    EXPECT_EQ(CurrencyFormatter::format(-3.0), QStringLiteral("-$ 3.00"));

    // This symbol already ends with a blank, so none is added.
    CurrencyFormatter::configure(QStringLiteral("PKR "));
    EXPECT_EQ(CurrencyFormatter::format(5.0), QStringLiteral("PKR 5.00"));

    CurrencyFormatter::configure(QStringLiteral("Rs."));
    EXPECT_EQ(CurrencyFormatter::format(1.0), QStringLiteral("Rs. 1.00"));
}
