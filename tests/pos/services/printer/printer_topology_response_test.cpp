/*
 * Checks how a printer topology is read from JSON text: each test parses a literal through
 * readTopology and looks at the record that fromJson builds. List elements that are no objects are
 * skipped, and a part of the wrong container type falls back to empty or default. A wrong scalar
 * inside an object instead fails the whole read with Json::type_error.
 */
#include "pos/services/printer/models/printer_topology_response.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

namespace {

PrinterTopologyResponse readTopology(const char* text)
{
    return PrinterTopologyResponse::fromJson(Json::parse(text));
}

} // namespace

TEST(PrinterTopologyResponse, ReadsTheListsAndSkipsElementsThatAreNoMap)
{
    const PrinterTopologyResponse topology = readTopology(
        R"({"available_printers":[{"id":11,"name":"Front Counter"},"junk",{"id":12,"name":"Kitchen Main"}],)"
        R"("prep_stations":[{"id":1,"name":"Grill"},7,{"id":2,"name":"Drinks Bar"}],)"
        R"("terminal_config":{"cashier_printer_id":11,"kitchen_routing_mode":"multi"}})");
    ASSERT_EQ(topology.availablePrinters.size(), 2);
    // Index 1 is the third element of the source: "junk" is dropped and leaves no blank entry
    // behind.
    EXPECT_EQ(topology.availablePrinters[1].name, QStringLiteral("Kitchen Main"));
    ASSERT_EQ(topology.prepStations.size(), 2);
    EXPECT_EQ(topology.prepStations[1].name, QStringLiteral("Drinks Bar"));
    EXPECT_EQ(topology.terminalConfig.cashierPrinterId, 11);
    EXPECT_EQ(topology.terminalConfig.kitchenRoutingMode, KitchenRoutingMode::multi);
}

TEST(PrinterTopologyResponse, MissingOrMalformedPartsFallBackOrFailAsAWhole)
{
    const PrinterTopologyResponse bare =
        readTopology(R"({"available_printers":{},"prep_stations":"none","terminal_config":[]})");
    EXPECT_TRUE(bare.availablePrinters.isEmpty());
    EXPECT_TRUE(bare.prepStations.isEmpty());
    EXPECT_EQ(bare.terminalConfig, TerminalPrinterConfig{});
    // Checked by value as well, since comparing two default configs would pass whatever the
    // default flag was.
    EXPECT_TRUE(bare.terminalConfig.openCashDrawerOnCash);

    const char* unreadable[] = {
        R"({"prep_stations":[{"id":"1","name":"Grill"}]})",     R"({"available_printers":[{"id":11,"port":"9100"}]})",
        R"({"shared_printers":[{"id":14,"is_shared":"yes"}]})", R"({"cashier":{"id":11,"name":5}})",
        R"({"terminal_config":{"cashier_printer_id":"11"}})",
    };
    for (const char* json : unreadable) {
        // Badly formed JSON would throw a parse error instead, so a typing slip in a literal
        // cannot pass as the expected failure.
        EXPECT_THROW(readTopology(json), Json::type_error) << json;
    }
    // The discarded role printers are read only when they carry an id.
    EXPECT_NO_THROW(readTopology(R"({"cashier":{"id":null,"name":5},"kitchen":"Kitchen Main"})"));
}
