/*
 * Checks how RetryAfter::until turns a header value into a moment, given the time of the answer. A
 * row expects either a number of seconds after that time or no moment at all.
 */
#include "core/api/retry_after.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Fixed so that the HTTP dates in the table give steady results: 10:15:00 is 600 seconds after
// 10:05, and 09:00:00 is already past.
const QDateTime answeredAt(QDate(2025, 3, 9), QTime(10, 5), Qt::UTC);

struct RetryCase {
    const char* name;
    const char* value;
    std::optional<qint64> secondsFromNow;
};

void PrintTo(const RetryCase& retryCase, std::ostream* out)
{
    *out << retryCase.name;
}

class RetryAfterValues : public ::testing::TestWithParam<RetryCase> { };

TEST_P(RetryAfterValues, NameAMomentAfterNowOrNone)
{
    const std::optional<QDateTime> until = RetryAfter::until(QString::fromLatin1(GetParam().value), answeredAt);

    if (!GetParam().secondsFromNow) {
        EXPECT_EQ(until, std::nullopt);
        return;
    }
    ASSERT_TRUE(until.has_value());
    EXPECT_EQ(answeredAt.secsTo(*until), *GetParam().secondsFromNow);
}

// Zero seconds gives none because the moment must lie after the answer, while blanks around a
// number are ignored.
INSTANTIATE_TEST_SUITE_P(
    Forms, RetryAfterValues,
    ::testing::Values(RetryCase{"seconds", "120", 120}, RetryCase{"seconds_with_blanks", " 30 ", 30},
                      RetryCase{"zero_seconds", "0", std::nullopt},
                      RetryCase{"http_date", "Sun, 09 Mar 2025 10:15:00 GMT", 600},
                      RetryCase{"http_date_in_the_past", "Sun, 09 Mar 2025 09:00:00 GMT", std::nullopt},
                      RetryCase{"negative", "-5", std::nullopt}, RetryCase{"fraction", "1.5", std::nullopt},
                      RetryCase{"words", "soon", std::nullopt}, RetryCase{"empty", "", std::nullopt}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
