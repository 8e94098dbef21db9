/*
 * Checks how stored or received texts become a printer transport or a kitchen routing mode. Each
 * table pairs an optional text with the value expected from fromString, and a loop runs through
 * the pairs.
 */
#include "pos/services/printer/models/printer_enums.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

TEST(PrinterEnums, WireTextsReadLeniently)
{
    // Case and surrounding white space are ignored, but the whole word must match: "usb2" falls
    // back to network. An empty optional and one that holds a null string are separate rows with
    // the same result.
    const std::pair<std::optional<QString>, PrinterTransportType> transports[] = {
        {QStringLiteral("usb"), PrinterTransportType::usb},
        {QStringLiteral(" USB\t"), PrinterTransportType::usb},
        {QStringLiteral("network"), PrinterTransportType::network},
        {QStringLiteral("usb2"), PrinterTransportType::network},
        {QString(), PrinterTransportType::network},
        {std::nullopt, PrinterTransportType::network},
    };
    for (const auto& [text, expected] : transports) {
        EXPECT_EQ(PrinterTransportType::fromString(text), expected)
            << text.value_or(QStringLiteral("<none>")).toStdString();
    }

    // Two words mean multi, "multi" and "multiple"; "multiples" is neither and reads as single.
    const std::pair<std::optional<QString>, KitchenRoutingMode> modes[] = {
        {QStringLiteral("multi"), KitchenRoutingMode::multi},
        {QStringLiteral("  Multiple "), KitchenRoutingMode::multi},
        {QStringLiteral("MULTI"), KitchenRoutingMode::multi},
        {QStringLiteral("multiples"), KitchenRoutingMode::single},
        {QStringLiteral("single"), KitchenRoutingMode::single},
        {std::nullopt, KitchenRoutingMode::single},
    };
    for (const auto& [text, expected] : modes) {
        EXPECT_EQ(KitchenRoutingMode::fromString(text), expected)
            << text.value_or(QStringLiteral("<none>")).toStdString();
    }
}
