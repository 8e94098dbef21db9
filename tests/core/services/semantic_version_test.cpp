/*
 * Checks parsing, ordering and equality of version numbers. Parsing is lenient about decoration
 * but insists on three numeric parts. Ordering and equality differ on purpose over the build
 * number, and the last two tests hold them apart.
 */
#include "core/services/semantic_version.h"

#include "support/qstring_printer.h"

#include <QSet>

#include <gtest/gtest.h>

TEST(SemanticVersion, TryParseReadsVersionsAndRejectsTheRest)
{
    const struct {
        const char* text;
        const char* expected; // nullptr: absent
    } cases[] = {
        {"1.2.3", "1.2.3"},
        {"v1.2.3", "1.2.3"},
        {"V 1.2.3", "1.2.3"},
        {"  1.2.3+45  ", "1.2.3+45"},
        {"1.2.3-beta.1+7", "1.2.3+7"},
        {"1.2.3-rc", "1.2.3"},
        {"1.2.3.4", "1.2.3"},
        {"1.2.3+", "1.2.3"},
        {"1.2.3+abc", "1.2.3"},
        {"1.2.3+4+5", "1.2.3+4"},
        {"1.2.3+ 9 ", "1.2.3+9"},
        {"10.20.30", "10.20.30"},
        {"1.2", nullptr},
        {"1.2.x", nullptr},
        {"", nullptr},
        {"   ", nullptr},
        {"v", nullptr},
        {"dev", nullptr},
        {"a.b.c", nullptr},
    };
    for (const auto& testCase : cases) {
        const auto parsed = SemanticVersion::tryParse(QString::fromLatin1(testCase.text));
        if (testCase.expected == nullptr) {
            EXPECT_FALSE(parsed.has_value()) << testCase.text;
        } else {
            ASSERT_TRUE(parsed.has_value()) << testCase.text;
            EXPECT_EQ(parsed->toString(), QString::fromLatin1(testCase.expected)) << testCase.text;
        }
    }
}

// Parts compare as numbers, so 1.10.0 is above 1.9.9. The build decides only between equal
// versions that both have one: 1.2.4 beats 1.2.3+99.
TEST(SemanticVersion, OrderComparesNumbersAndBuildsOnlyWhenBothHaveOne)
{
    const struct {
        const char* left;
        const char* right;
        int expected;
    } cases[] = {
        {"1.10.0", "1.9.9", 1},  {"2.0.0", "10.0.0", -1},    {"1.2.4", "1.2.3+99", 1},  {"1.2.3+5", "1.2.3+7", -1},
        {"1.2.3", "1.2.3+7", 0}, {"1.2.3-beta", "1.2.3", 0}, {"1.2.3+7", "1.2.3+7", 0},
    };
    for (const auto& testCase : cases) {
        const auto left = SemanticVersion::tryParse(QString::fromLatin1(testCase.left));
        const auto right = SemanticVersion::tryParse(QString::fromLatin1(testCase.right));
        ASSERT_TRUE(left && right);
        // Reduces the result to -1, 0 or 1, so `compareTo` is free to return other magnitudes.
        const int sign = (left->compareTo(*right) > 0) - (left->compareTo(*right) < 0);
        EXPECT_EQ(sign, testCase.expected) << testCase.left << " vs " << testCase.right;
        // Keeps `operator<` in step with `compareTo`.
        EXPECT_EQ(*left < *right, testCase.expected < 0) << testCase.left << " < " << testCase.right;
    }
}

TEST(SemanticVersion, EqualityAndHashTakeTheBuildIntoAccount)
{
    const auto plain = *SemanticVersion::tryParse(QStringLiteral("1.2.3"));
    const auto preRelease = *SemanticVersion::tryParse(QStringLiteral("1.2.3-beta"));
    const auto built = *SemanticVersion::tryParse(QStringLiteral("1.2.3+7"));
    EXPECT_EQ(plain, preRelease);
    EXPECT_EQ(qHash(plain), qHash(preRelease));
    // Same place in the order, yet not equal.
    EXPECT_EQ(plain.compareTo(built), 0);
    EXPECT_NE(plain, built);
    // The plain and pre-release versions are equal and share a hash, so they merge into one entry.
    // The one with build 7 stays separate, which leaves two.
    EXPECT_EQ(QSet<SemanticVersion>({plain, preRelease, built}).size(), 2);
    EXPECT_NE(built, *SemanticVersion::tryParse(QStringLiteral("1.2.3+0")));
}
