#pragma once

#include <QString>

#include <optional>

// The printer enumerations. Each wraps its constants so that a value knows its
// position, its text form "<EnumName>.<constant>" and the values it carries,
// while the constants themselves (PrinterPaperWidth::mm58) convert both ways:
// values compare and switch like plain enumerators.

class PrinterTransportType {
public:
    enum class Value { network, usb };
    using enum Value;

    constexpr PrinterTransportType(Value value = network)
        : _value(value)
    {
    }
    constexpr operator Value() const { return _value; }

    // Trimmed and lower-cased: "usb" gives usb, anything else (none included) network.
    static PrinterTransportType fromString(const std::optional<QString>& text);

    constexpr int index() const { return static_cast<int>(_value); }
    QString toString() const;
    QString wireValue() const; // the JSON "transport"
    QString label() const;

private:
    Value _value;
};

class PrinterPaperWidth {
public:
    enum class Value { mm80, mm58 };
    using enum Value;

    constexpr PrinterPaperWidth(Value value = mm80)
        : _value(value)
    {
    }
    constexpr operator Value() const { return _value; }

    constexpr int index() const { return static_cast<int>(_value); }
    QString toString() const;
    int columns() const; // characters on one line; the JSON "paper_width_cols"
    int dots() const;    // print-area width of the roll
    QString label() const;

private:
    Value _value;
};

class KitchenRoutingMode {
public:
    enum class Value { single, multi };
    using enum Value;

    constexpr KitchenRoutingMode(Value value = single)
        : _value(value)
    {
    }
    constexpr operator Value() const { return _value; }

    // Trimmed and lower-cased: "multi" or "multiple" give multi, anything else single.
    static KitchenRoutingMode fromString(const std::optional<QString>& text);

    constexpr int index() const { return static_cast<int>(_value); }
    QString toString() const;
    QString wireValue() const; // the JSON "kitchen_routing_mode"
    QString label() const;

private:
    Value _value;
};

class PrinterRoleSlot {
public:
    enum class Value { cashier, kitchen, station };
    using enum Value;

    constexpr PrinterRoleSlot(Value value = cashier)
        : _value(value)
    {
    }
    constexpr operator Value() const { return _value; }

    constexpr int index() const { return static_cast<int>(_value); }
    QString toString() const;
    QString wireValue() const;
    QString label() const;

private:
    Value _value;
};
