/*
 * Checks which ordered line each refunded item is matched to, seen through the order_menu_id that
 * matchLines leaves on it. All cases share the same four ordered lines. An item's own server line
 * id is tried first, then its position, then the first line of the same catalogue item not yet
 * taken.
 */
#include "pos/services/refund_line_matching.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// The catalogue id is Json because it may be a number such as 101 or a text such as "402".
OrderItemDetail line(const Json& catalogueId, qint64 serverLineId)
{
    OrderItemDetail detail;
    detail.id = catalogueId;
    detail.orderMenuId = serverLineId;
    return detail;
}

// Two lines of item 101 (server lines 5001 and 5003) around one of item 301;
// the last line has no server id yet.
const QList<OrderItemDetail> orderedLines{line(101, 5001), line(301, 5002), line(101, 5003), line(Json("402"), 0)};

struct MatchCase {
    const char* name;
    Json items;
    Json expectedServerLineIds; // each item's "order_menu_id" afterwards (null: none)
};

void PrintTo(const MatchCase& matchCase, std::ostream* out)
{
    *out << matchCase.name;
}

class RefundLines : public ::testing::TestWithParam<MatchCase> { };

TEST_P(RefundLines, TakeTheirServerLineIds)
{
    const Json matched = RefundLineMatching::matchLines(GetParam().items, orderedLines);

    Json serverLineIds = Json::array();
    for (const Json& item : matched) {
        // Json::value throws on anything but an object, so other elements get a marker text, which
        // also shows that they kept their place.
        serverLineIds.push_back(item.is_object() ? item.value("order_menu_id", Json()) : Json("not a map"));
    }
    EXPECT_EQ(serverLineIds, GetParam().expectedServerLineIds);
}

INSTANTIATE_TEST_SUITE_P(
    Items, RefundLines,
    ::testing::Values(
        MatchCase{"own_server_line_id_first",
                  Json::array({Json{{"order_menu_id", 5003}, {"line_index", 0}, {"menu_id", 101}}}),
                  Json::array({5003})},
        MatchCase{"then_position", Json::array({Json{{"line_index", 2}, {"menu_id", 101}}}), Json::array({5003})},
        MatchCase{"then_first_untaken_line_of_the_item",
                  Json::array({Json{{"line_index", 0}, {"menu_id", 101}}, Json{{"menu_id", 101}}}),
                  Json::array({5001, 5003})},
        MatchCase{"menu_id_defaults_to_the_items_line_id", Json::array({Json{{"order_menu_id", "301"}}}),
                  Json::array({5002})},
        MatchCase{"a_line_without_server_id_is_never_taken",
                  Json::array({Json{{"line_index", 3}, {"menu_id", 402}, {"order_menu_id", 7}}}), Json::array({7})},
        MatchCase{"no_matching_line_keeps_the_value", Json::array({Json{{"menu_id", 999}}}), Json::array({nullptr})},
        MatchCase{"other_elements_pass", Json::array({"text", Json{{"menu_id", 301}}}),
                  Json::array({"not a map", 5002})}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
