#pragma once

#include <QString>

#include <optional>

// The printer enumerations. Each wraps its constants so that a value knows its
// position, its text form "<EnumName>.<constant>" and the values it carries,
// while the constants themselves (PrinterPaperWidth::mm58) convert both ways:
// values compare and switch like plain enumerators.

namespace printer_constants {
enum class Transport { network, usb };
enum class PaperWidth { mm80, mm58 };
enum class RoutingMode { single, multi };
enum class RoleSlot { cashier, kitchen, station };
} // namespace printer_constants

// What every printer enumeration shares; a default value is its first constant.
template <typename Constant> class PrinterEnumeration {
public:
    using Value = Constant;

    constexpr PrinterEnumeration(Value value = Value{})
        : _value(value)
    {
    }
    constexpr operator Value() const { return _value; }

    // The constant's position, from 0 in declaration order.
    constexpr int index() const { return static_cast<int>(_value); }

private:
    Value _value;
};

class PrinterTransportType : public PrinterEnumeration<printer_constants::Transport> {
public:
    using PrinterEnumeration::PrinterEnumeration;
    using enum printer_constants::Transport;

    // Trimmed and lower-cased: "usb" gives usb, anything else (none included) network.
    static PrinterTransportType fromString(const std::optional<QString>& text);

    QString toString() const;
    QString wireValue() const; // the JSON "transport"
    QString label() const;
};

class PrinterPaperWidth : public PrinterEnumeration<printer_constants::PaperWidth> {
public:
    using PrinterEnumeration::PrinterEnumeration;
    using enum printer_constants::PaperWidth;

    QString toString() const;
    int columns() const; // characters on one line; the JSON "paper_width_cols"
    int dots() const;    // print-area width of the roll
    QString label() const;
};

class KitchenRoutingMode : public PrinterEnumeration<printer_constants::RoutingMode> {
public:
    using PrinterEnumeration::PrinterEnumeration;
    using enum printer_constants::RoutingMode;

    // Trimmed and lower-cased: "multi" or "multiple" give multi, anything else single.
    static KitchenRoutingMode fromString(const std::optional<QString>& text);

    QString toString() const;
    QString wireValue() const; // the JSON "kitchen_routing_mode"
    QString label() const;
};

class PrinterRoleSlot : public PrinterEnumeration<printer_constants::RoleSlot> {
public:
    using PrinterEnumeration::PrinterEnumeration;
    using enum printer_constants::RoleSlot;

    QString toString() const;
    QString wireValue() const;
    QString label() const;
};
