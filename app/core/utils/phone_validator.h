#pragma once

#include <QString>

#include <optional>

// Judges a customer telephone number typed at the register; it never rewrites
// the number that is stored.
class PhoneValidator {
public:
    // Nothing when the number is acceptable, else the message to show under the field.
    static std::optional<QString> validate(const QString& text);
};
