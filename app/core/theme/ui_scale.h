#pragma once

#include <QString>

#include <array>
#include <optional>

// The display scales an operator can choose; the register scales all its text by
// the chosen scale's factor. Used like an enumeration: `UiScale scale = UiScale::compact;`.
class UiScale {
public:
    enum Value { compact, normal, spacious };

    constexpr UiScale(Value value)
        : _value(value)
    {
    }
    constexpr operator Value() const { return _value; }

    double factor() const;
    // The stored preference value.
    QString key() const;
    QString label() const;
    QString description() const;
    // "UiScale.<name>".
    QString toString() const;

    static const std::array<UiScale, 3>& values();
    // The scale whose key is exactly `key`; anything else gives `normal`.
    static UiScale fromKey(const std::optional<QString>& key);

private:
    Value _value;
};
