/*
 * Runs a table of phone texts through PhoneValidator::validate, which gives no value for an
 * accepted number and a message for a refused one. Each row pairs a text with the expected
 * message, and one parameterised test compares the two, so a further form is covered by adding a
 * row.
 */
#include "core/utils/phone_validator.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// The messages are compared in full, so a change of wording in the validator must be made here as
// well.
const char* const required = "Phone number is required.";
const char* const localMobile = "Pakistani mobile number must be exactly 11 digits (e.g. 0332 1234567).";
const char* const countryCode = "Pakistani mobile number with country code must be 12 digits (e.g. +92 332 1234567).";
const char* const generic = "Please enter a valid phone number (e.g. 0332 1234567).";

struct PhoneCase {
    const char* text;
    const char* message; // nullptr: accepted
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const PhoneCase& c, std::ostream* out)
{
    *out << '"' << c.text << '"';
}

class PhoneValidatorTest : public ::testing::TestWithParam<PhoneCase> { };

} // namespace

TEST_P(PhoneValidatorTest, AcceptsTheKnownFormsAndNamesWhatIsWrong)
{
    const PhoneCase& c = GetParam();
    const std::optional<QString> message = PhoneValidator::validate(QString::fromUtf8(c.text));
    if (c.message == nullptr) {
        // Acceptance is the absence of a message; an empty text would fail here.
        EXPECT_EQ(message, std::nullopt) << c.text;
    } else {
        EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.text;
    }
}

// Many rows sit just beside a limit: 0332123456 and 033212345678 have 10 and 12 digits, one under
// and one over the 11 of a local mobile. 0332.1234567 has the right digits but fails, because a
// dot is not among the accepted separators.
INSTANTIATE_TEST_SUITE_P(Phones, PhoneValidatorTest,
                         ::testing::Values(
                             // Empty.
                             PhoneCase{"", required}, PhoneCase{"   ", required},
                             // Local mobile "03", separators around the first four digits.
                             PhoneCase{"03321234567", nullptr}, PhoneCase{"0332 1234567", nullptr},
                             PhoneCase{"0332-1234567", nullptr}, PhoneCase{"(0332) 1234567", nullptr},
                             PhoneCase{"0332123456", localMobile}, PhoneCase{"033212345678", localMobile},
                             PhoneCase{"0332.1234567", localMobile},
                             // Mobile with country code.
                             PhoneCase{"+923321234567", nullptr}, PhoneCase{"923321234567", nullptr},
                             PhoneCase{"00923321234567", nullptr}, PhoneCase{"+92 332 1234567", nullptr},
                             PhoneCase{"9233212345678", countryCode}, PhoneCase{"+92332123456", countryCode},
                             // Mobile without its 0, landlines, international.
                             PhoneCase{"3321234567", nullptr}, PhoneCase{"0421234567", nullptr},
                             PhoneCase{"04212345678", nullptr}, PhoneCase{"+4412345678", nullptr},
                             PhoneCase{"+123456789012345", nullptr}, PhoneCase{"+0123456789", generic},
                             PhoneCase{"+1234567", generic}, PhoneCase{"12345", generic},
                             PhoneCase{"0012345678", generic}, PhoneCase{"abc", generic}));
