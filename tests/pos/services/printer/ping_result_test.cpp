/*
 * Checks the text form of a ping's outcome and the latency a failed one keeps.
 */
#include "pos/services/printer/models/ping_result.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

TEST(PingResult, TextFormSaysHowItWent)
{
    EXPECT_EQ(PingResult::success(12).toString(), QStringLiteral("Connected (12ms)"));
    EXPECT_EQ(PingResult::failure(QStringLiteral("timeout")).toString(), QStringLiteral("Failed: timeout"));
    // A success without a latency is built by hand here and prints as 0ms.
    EXPECT_EQ((PingResult{.isSuccess = true, .latencyMs = std::nullopt, .error = std::nullopt}).toString(),
              QStringLiteral("Connected (0ms)"));
    EXPECT_EQ(PingResult::failure(QStringLiteral("refused"), 3000).latencyMs, 3000);
}
