/*
 * Decides whether a typed phone number is acceptable and, if not, which message fits. Separators
 * are stripped first, then the prefix picks one rule: local mobile, mobile with country code, or
 * the remaining forms. A number claimed by a prefix is judged by that rule alone, so its message
 * names the form the user was evidently typing.
 */
#include "core/utils/phone_validator.h"

#include <QRegularExpression>

#include <array>

namespace {

const QString requiredMessage = QStringLiteral("Phone number is required.");
const QString localMobileMessage =
    QStringLiteral("Pakistani mobile number must be exactly 11 digits (e.g. 0332 1234567).");
const QString countryCodeMessage =
    QStringLiteral("Pakistani mobile number with country code must be 12 digits (e.g. +92 332 1234567).");
const QString genericMessage = QStringLiteral("Please enter a valid phone number (e.g. 0332 1234567).");

bool matches(const QRegularExpression& pattern, const QString& text)
{
    return pattern.match(text).hasMatch();
}

// Reduces the prefix to one form before matching: +923321234567 and 00923321234567 both become
// 923321234567.
bool isCountryCodeMobile(const QString& cleaned)
{
    static const QRegularExpression pattern(QStringLiteral("^923[0-9]{9}$"));
    QString national = cleaned;
    if (national.startsWith(QLatin1Char('+'))) {
        national.remove(0, 1);
    }
    if (national.startsWith(QLatin1String("00"))) {
        national.remove(0, 2);
    }
    return matches(pattern, national);
}

bool isOtherAcceptedForm(const QString& cleaned)
{
    static const std::array<QRegularExpression, 3> forms{
        // Mobile without its leading 0.
        QRegularExpression(QStringLiteral("^3[0-9]{9}$")),
        // Landline with its area code.
        QRegularExpression(QStringLiteral("^0[1-9][0-9]{8,9}$")),
        // International: "+", a non-zero digit, then 7 to 14 digits.
        QRegularExpression(QStringLiteral("^\\+[1-9][0-9]{7,14}$")),
    };
    for (const QRegularExpression& form : forms) {
        if (matches(form, cleaned)) {
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<QString> PhoneValidator::validate(const QString& text)
{
    // Text made of separators such as "--" passes this check, is empty once cleaned, and ends with
    // the generic message.
    if (text.trimmed().isEmpty()) {
        return requiredMessage;
    }
    static const QRegularExpression separators(QStringLiteral(R"([\s\-\(\)]+)"));
    const QString cleaned = QString(text).remove(separators);

    // Must precede the other forms: 0332123456 is one digit short for a mobile, yet it would match
    // the landline pattern.
    if (cleaned.startsWith(QLatin1String("03"))) {
        static const QRegularExpression localMobile(QStringLiteral("^03[0-9]{9}$"));
        return matches(localMobile, cleaned) ? std::nullopt : std::optional(localMobileMessage);
    }
    // Likewise kept ahead of the international form, which would accept the short +92332123456.
    if (cleaned.startsWith(QLatin1String("+923")) || cleaned.startsWith(QLatin1String("923"))
        || cleaned.startsWith(QLatin1String("00923"))) {
        return isCountryCodeMobile(cleaned) ? std::nullopt : std::optional(countryCodeMessage);
    }
    return isOtherAcceptedForm(cleaned) ? std::nullopt : std::optional(genericMessage);
}
