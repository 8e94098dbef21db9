/*
 * Gives the printer enumerations their texts and sizes through constant tables. Each accessor uses
 * index() to pick its row, so rows must stay in the declaration order of the enumeration, and a
 * new constant needs a new row. A missing row makes at() throw std::out_of_range instead of
 * reading past the table. Reading from text goes the other way by comparison, with a default for
 * whatever is not recognised.
 */
#include "pos/services/printer/models/printer_enums.h"

#include <array>

namespace {

// What one constant carries, in the enumeration's declaration order. Where an
// enumeration has a wire value, it is the constant's name.
struct Constant {
    const char* name;
    const char* label;
};

// The names are also the wire values, so changing one changes what is stored and sent. The test
// slip prints the labels, so they must stay within Latin-1.
constexpr std::array<Constant, 2> transportTypes{{
    {"network", "Wi-Fi / Ethernet"},
    {"usb", "USB"},
}};

// Has no wire value of its own; a printer record stores the column count instead.
struct PaperWidth {
    const char* name;
    int columns;
    int dots;
    const char* label;
};

// Printer records are read back by column count, with 32 as the limit for the narrow roll, so the
// two counts must stay on either side of it. Dots do not follow from columns: 576 / 64 is 9 per
// column, but 384 / 32 is 12.
constexpr std::array<PaperWidth, 2> paperWidths{{
    {"mm80", 64, 576, "80mm (64 Columns)"},
    {"mm58", 32, 384, "58mm (32 Columns)"},
}};

constexpr std::array<Constant, 2> routingModes{{
    {"single", "Single Kitchen Printer"},
    {"multi", "Multiple Station Printers (By Category)"},
}};

constexpr std::array<Constant, 3> roleSlots{{
    {"cashier", "Cashier Receipt Printer"},
    {"kitchen", "Kitchen Ticket Printer"},
    {"station", "Prep Station Printer"},
}};

// Gives the qualified form, such as "PrinterPaperWidth.mm80". The fromString methods match bare
// names, so this form does not read back.
QString textForm(const char* enumName, const char* constantName)
{
    return QLatin1String(enumName) + QLatin1Char('.') + QLatin1String(constantName);
}

// An absent text becomes an empty one, which matches no name and so leads to the caller's default.
QString normalised(const std::optional<QString>& text)
{
    return text ? text->trimmed().toLower() : QString();
}

} // namespace

PrinterTransportType PrinterTransportType::fromString(const std::optional<QString>& text)
{
    // " USB " gives usb; an absent, empty or unknown text gives network.
    return normalised(text) == QLatin1String("usb") ? usb : network;
}

QString PrinterTransportType::toString() const
{
    return textForm("PrinterTransportType", transportTypes.at(index()).name);
}

QString PrinterTransportType::wireValue() const
{
    return QLatin1String(transportTypes.at(index()).name);
}

QString PrinterTransportType::label() const
{
    return QLatin1String(transportTypes.at(index()).label);
}

QString PrinterPaperWidth::toString() const
{
    return textForm("PrinterPaperWidth", paperWidths.at(index()).name);
}

int PrinterPaperWidth::columns() const
{
    return paperWidths.at(index()).columns;
}

int PrinterPaperWidth::dots() const
{
    return paperWidths.at(index()).dots;
}

QString PrinterPaperWidth::label() const
{
    return QLatin1String(paperWidths.at(index()).label);
}

KitchenRoutingMode KitchenRoutingMode::fromString(const std::optional<QString>& text)
{
    const QString mode = normalised(text);
    // Accepts two spellings, but wireValue() writes "multi" for both. Anything else, including no
    // text, means a single kitchen printer.
    return mode == QLatin1String("multi") || mode == QLatin1String("multiple") ? multi : single;
}

QString KitchenRoutingMode::toString() const
{
    return textForm("KitchenRoutingMode", routingModes.at(index()).name);
}

QString KitchenRoutingMode::wireValue() const
{
    return QLatin1String(routingModes.at(index()).name);
}

QString KitchenRoutingMode::label() const
{
    return QLatin1String(routingModes.at(index()).label);
}

QString PrinterRoleSlot::toString() const
{
    return textForm("PrinterRoleSlot", roleSlots.at(index()).name);
}

QString PrinterRoleSlot::wireValue() const
{
    return QLatin1String(roleSlots.at(index()).name);
}

QString PrinterRoleSlot::label() const
{
    return QLatin1String(roleSlots.at(index()).label);
}
