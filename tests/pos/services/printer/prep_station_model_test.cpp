/*
 * Checks how a prep station is read from JSON and written back. A table of small inputs runs
 * through test::expectRead(), each with the fields expected afterwards, or nullptr where the read
 * must yield no result; a last test takes a full station there and back as text. Single fields are
 * read strictly, while the category lists and a printer without an id are let through in reduced
 * form.
 */
#include "pos/services/printer/models/prep_station_model.h"

#include "pos/repositories/param_case_name.h"
#include "record_read_case.h"

#include <gtest/gtest.h>

namespace {

using test::ReadCase;

class PrepStationRead : public ::testing::TestWithParam<ReadCase> { };

TEST_P(PrepStationRead, TellsIntegersFromDigitTextAndReals)
{
    test::expectRead<PrepStationModel>(GetParam());
}

// Digit text is where the fields differ: "id":"2" is refused, but in category_ids "5" becomes 5,
// while "Drinks", 6.0 and true are left out, so six entries shrink to [4,5,-7]. category_names
// turns 4 and null into text. A printer_config without an id reads as null, yet one with an id and
// a text port is refused along with its station.
INSTANTIATE_TEST_SUITE_P(
    Station, PrepStationRead,
    ::testing::Values(
        ReadCase{"defaults", R"({})",
                 R"({"id":0,"name":"Prep Station","printer_id":null,"is_default":false,"sort_order":0,)"
                 R"("category_ids":[],"category_names":[],"printer_config":null})"},
        ReadCase{"id_integer", R"({"id":2})", R"({"id":2})"}, ReadCase{"id_digit_text", R"({"id":"2"})", nullptr},
        ReadCase{"id_real", R"({"id":2.0})", nullptr},
        ReadCase{"printer_id_integer", R"({"printer_id":13})", R"({"printer_id":13})"},
        ReadCase{"printer_id_digit_text", R"({"printer_id":"13"})", nullptr},
        ReadCase{"printer_id_real", R"({"printer_id":13.0})", nullptr},
        ReadCase{"sort_order_digit_text", R"({"sort_order":"1"})", nullptr},
        ReadCase{"sort_order_real", R"({"sort_order":1.5})", nullptr},
        ReadCase{"name_number", R"({"name":4})", nullptr},
        ReadCase{"default_flag_text", R"({"is_default":"yes"})", nullptr},
        ReadCase{"category_ids_mixed", R"({"category_ids":[4,"5","Drinks",6.0,true,-7]})",
                 R"({"category_ids":[4,5,-7]})"},
        ReadCase{"category_ids_not_a_list", R"({"category_ids":"4,5"})", R"({"category_ids":[]})"},
        ReadCase{"category_names_text_forms", R"({"category_names":["Drinks",4,null]})",
                 R"({"category_names":["Drinks","4","null"]})"},
        ReadCase{"printer_config_without_id", R"({"printer_config":{"name":"Bar"}})", R"({"printer_config":null})"},
        ReadCase{"printer_config_null_id", R"({"printer_config":{"id":null,"name":"Bar"}})",
                 R"({"printer_config":null})"},
        ReadCase{"printer_config_not_a_map", R"({"printer_config":[1]})", R"({"printer_config":null})"},
        ReadCase{"printer_config_with_bad_port", R"({"printer_config":{"id":13,"port":"9100"}})", nullptr}),
    test::paramCaseName<ReadCase>);

} // namespace

TEST(PrepStationModel, WritesEveryFieldInOrderAndReadsItBack)
{
    // The printer's own id is text, "13", beside the numbers in printer_id and server_id.
    // Comparing the dumped text also fixes the order of the keys.
    const std::string station =
        R"({"id":2,"name":"Drinks Bar","printer_id":13,"is_default":false,"sort_order":2,"category_ids":[4,9],)"
        R"("category_names":["Drinks","Shakes"],"printer_config":{"id":"13","server_id":13,"name":"Drinks Bar",)"
        R"("transport":"network","ip_address":"127.0.0.1","port":9103,"paper_width_cols":32,"is_saved":true,)"
        R"("is_shared":false,"host_terminal_id":1,"is_default_receipt":false,"is_default_kitchen":false,)"
        R"("last_seen":null,"vendor_id":null,"product_id":null}})";
    EXPECT_EQ(PrepStationModel::fromJson(Json::parse(station)).toJson().dump(), station);
}
