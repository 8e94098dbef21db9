/*
 * Checks the rules behind the custom item form as plain functions on text, with no dialog or event
 * loop. Validation, the preset chips and the building of the entry each take the text as typed,
 * blanks included, and have to cope with it themselves.
 */
#include "pos/presentation/screens/register/custom_item_form.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

TEST(CustomItemForm, MessagesAppearOnlyForWhatIsWrong)
{
    // Zero is a valid price and a negative one is not. A blank price and an unreadable one get
    // different messages, and "nan" and "inf" are refused even though they can be parsed as
    // floating-point numbers.
    const struct {
        const char* title;
        const char* price;
        std::optional<QString> titleError;
        std::optional<QString> priceError;
    } cases[] = {
        {"Cake Fee", "0", std::nullopt, std::nullopt},
        {"Cake Fee", " 12.5 ", std::nullopt, std::nullopt},
        {"   ", "100", CustomItemForm::titleRequired, std::nullopt},
        {"Cake Fee", "  ", std::nullopt, CustomItemForm::priceRequired},
        {"Cake Fee", "-5", std::nullopt, CustomItemForm::priceInvalid},
        {"Cake Fee", "abc", std::nullopt, CustomItemForm::priceInvalid},
        {"Cake Fee", "nan", std::nullopt, CustomItemForm::priceInvalid},
        {"Cake Fee", "inf", std::nullopt, CustomItemForm::priceInvalid},
        {"", "", CustomItemForm::titleRequired, CustomItemForm::priceRequired},
    };
    for (const auto& testCase : cases) {
        const CustomItemErrors errors =
            CustomItemForm::validate(QString::fromUtf8(testCase.title), QString::fromUtf8(testCase.price));
        // Both fields are compared at once, so an unwanted message on the correct field fails the
        // case too.
        EXPECT_EQ(errors, (CustomItemErrors{testCase.titleError, testCase.priceError}))
            << testCase.title << " / " << testCase.price;
    }
}

TEST(CustomItemForm, PresetChipsAlwaysAddAndANonNumberReadsAsZero)
{
    // A whole sum is written without decimals, any other with two: 12.5 + 50 gives "62.50" and
    // 0.333 + 50 gives "50.33". A negative price is a number and counts, so -20 + 50 is 30, while
    // "nan" and "inf" start from zero.
    const struct {
        const char* price;
        int amount;
        const char* result;
    } cases[] = {{"", 50, "50"},      {"50", 50, "100"},     {" 12.5 ", 50, "62.50"}, {"abc", 100, "100"},
                 {"nan", 500, "500"}, {"inf", 1000, "1000"}, {"-20", 50, "30"},       {"0.333", 50, "50.33"}};
    for (const auto& testCase : cases) {
        EXPECT_EQ(CustomItemForm::addPreset(QString::fromUtf8(testCase.price), testCase.amount),
                  QString::fromUtf8(testCase.result))
            << testCase.price;
    }
    EXPECT_EQ(CustomItemForm::presetLabel(500), QStringLiteral("+ Rs. 500"));
}

TEST(CustomItemForm, TheEntryIsTrimmedAndABlankNoteIsNoNote)
{
    EXPECT_EQ(
        CustomItemForm::entryFor(QStringLiteral("  Cake Fee "), QStringLiteral(" 250.5 "), 2, QStringLiteral("   ")),
        (CustomItemEntry{QStringLiteral("Cake Fee"), 250.5, 2, std::nullopt}));
    // A price of zero still makes an entry, and a note with text is kept without its outer blanks.
    EXPECT_EQ(
        CustomItemForm::entryFor(QStringLiteral("Platter"), QStringLiteral("0"), 1, QStringLiteral(" after mains ")),
        (CustomItemEntry{QStringLiteral("Platter"), 0, 1, QStringLiteral("after mains")}));
    // An unusable price gives no entry at all, so NaN never reaches a line.
    EXPECT_EQ(CustomItemForm::entryFor(QStringLiteral("Platter"), QStringLiteral("nan"), 1, QString()), std::nullopt);
}
