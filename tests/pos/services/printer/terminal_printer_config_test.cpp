/*
 * Checks how a terminal's printer settings are read from JSON, written back, compared and copied.
 * The parameterised cases go through expectRead, which reads a record and compares what toJson
 * writes, so each successful case exercises both directions. The two later tests cover exact
 * output text and the rules of equality and copyWith.
 */
#include "pos/services/printer/models/terminal_printer_config.h"

#include "pos/repositories/param_case_name.h"
#include "record_read_case.h"

#include <gtest/gtest.h>

namespace {

using test::ReadCase;

class TerminalPrinterConfigRead : public ::testing::TestWithParam<ReadCase> { };

TEST_P(TerminalPrinterConfigRead, TellsIntegersFromDigitTextAndReals)
{
    // Keys that a case leaves out of its expected text are not compared, so
    // "receipt_printer_alone" shows only that the 5 ends up under cashier_printer_id.
    test::expectRead<TerminalPrinterConfig>(GetParam());
}

// The printer ids outside the station map are strict: 11 is read, while "11" and 11.0 fail the
// whole read. Values in the station map are lenient: "13" becomes 13, and "Bar", 14.0 and null
// each drop their station without failing the rest. The routing text is accepted despite its
// blanks, capital and longer spelling, and is written back as "multi".
INSTANTIATE_TEST_SUITE_P(
    Config, TerminalPrinterConfigRead,
    ::testing::Values(
        ReadCase{"defaults", R"({})",
                 R"({"cashier_printer_id":null,"open_cash_drawer_on_cash":true,"kitchen_routing_mode":"single",)"
                 R"("base_kitchen_printer_id":null,"station_printers":{}})"},
        ReadCase{"cashier_integer", R"({"cashier_printer_id":11})", R"({"cashier_printer_id":11})"},
        ReadCase{"cashier_digit_text", R"({"cashier_printer_id":"11"})", nullptr},
        ReadCase{"cashier_real", R"({"cashier_printer_id":11.0})", nullptr},
        ReadCase{"receipt_printer_alone", R"({"receipt_printer_id":5})", R"({"cashier_printer_id":5})"},
        ReadCase{"cashier_before_receipt", R"({"receipt_printer_id":5,"cashier_printer_id":11})",
                 R"({"cashier_printer_id":11})"},
        ReadCase{"base_kitchen_integer", R"({"base_kitchen_printer_id":12})", R"({"base_kitchen_printer_id":12})"},
        ReadCase{"base_kitchen_digit_text", R"({"base_kitchen_printer_id":"12"})", nullptr},
        ReadCase{"base_kitchen_real", R"({"base_kitchen_printer_id":12.0})", nullptr},
        ReadCase{"drawer_flag_text", R"({"open_cash_drawer_on_cash":"false"})", nullptr},
        ReadCase{"drawer_flag_off", R"({"open_cash_drawer_on_cash":false})", R"({"open_cash_drawer_on_cash":false})"},
        ReadCase{"routing_number", R"({"kitchen_routing_mode":2})", nullptr},
        ReadCase{"routing_multiple", R"({"kitchen_routing_mode":" Multiple "})", R"({"kitchen_routing_mode":"multi"})"},
        ReadCase{"station_values_mixed",
                 R"({"station_printers":{"station_1":12,"station_2":"13","station_3":"Bar",)"
                 R"("station_4":14.0,"station_5":null}})",
                 R"({"station_printers":{"station_1":12,"station_2":13}})"},
        ReadCase{"stations_not_a_map", R"({"station_printers":[12]})", R"({"station_printers":{}})"}),
    test::paramCaseName<ReadCase>);

} // namespace

TEST(TerminalPrinterConfig, WritesNullIdsAndKeepsStationOrderThroughARoundTrip)
{
    const std::string config =
        R"({"cashier_printer_id":null,"open_cash_drawer_on_cash":false,"kitchen_routing_mode":"multi",)"
        R"("base_kitchen_printer_id":12,"station_printers":{"station_10":13,"station_2":12}})";
    // The texts are compared, not the parsed values, so key order, written nulls and the compact
    // spacing must match too. With station_10 ahead of station_2, sorting by station number would
    // show up as a difference.
    EXPECT_EQ(TerminalPrinterConfig::fromJson(Json::parse(config)).toJson().dump(), config);
}

TEST(TerminalPrinterConfig, StationsTakeNoPartInEqualityAndCopiesKeepWhatIsNotGiven)
{
    const TerminalPrinterConfig config = TerminalPrinterConfig::fromJson(
        Json::parse(R"({"cashier_printer_id":11,"base_kitchen_printer_id":12,"station_printers":{"station_1":12}})"));
    EXPECT_EQ(
        config,
        TerminalPrinterConfig::fromJson(Json::parse(R"({"cashier_printer_id":11,"base_kitchen_printer_id":12})")));
    // The JSON gave no drawer flag, so it was read as true; setting false is what makes the copy
    // differ.
    EXPECT_NE(config, config.copyWith({.openCashDrawerOnCash = false}));

    const TerminalPrinterConfig multi = config.copyWith({.kitchenRoutingMode = KitchenRoutingMode::multi});
    EXPECT_EQ(multi.kitchenRoutingMode, KitchenRoutingMode::multi);
    EXPECT_EQ(multi.cashierPrinterId, 11);
    EXPECT_EQ(multi.baseKitchenPrinterId, 12);
    // Equality ignores the stations, so comparing the configs would not notice a copy that lost
    // them. They need this check of their own.
    EXPECT_EQ(multi.stationPrinters, config.stationPrinters);
}
