/*
 * Checks how ReplyId takes an id from a decoded reply body. The table runs required with two keys
 * and expects either the id or an ApiException of kind unreadable. A separate test shows where
 * optional differs: an absent key gives no id, while a present but unusable value still throws.
 */
#include "core/api/reply_id.h"

#include "core/api/api_exception.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct IdCase {
    const char* name;
    Json body;
    std::optional<qint64> id; // none: the reply is not usable
};

void PrintTo(const IdCase& idCase, std::ostream* out)
{
    *out << idCase.name;
}

class RequiredIds : public ::testing::TestWithParam<IdCase> { };

TEST_P(RequiredIds, AreWholeNumbersOfOneOrMore)
{
    const IdCase& reply = GetParam();

    if (reply.id) {
        EXPECT_EQ(ReplyId::required(reply.body, {"id", "customer_id"}), *reply.id);
        return;
    }
    try {
        ReplyId::required(reply.body, {"id", "customer_id"});
        // Reached only when required returns instead of throwing, which would otherwise let the
        // test pass unnoticed.
        ADD_FAILURE() << "a reply without a usable id was taken";
    } catch (const ApiException& error) {
        EXPECT_EQ(error.kind(), ApiException::Kind::unreadable);
    }
}

// 503.0 is refused although it is whole, because JSON holds it as a real number. A null under id
// counts as absent, so customer_id is tried next. Row names become test names and may hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Shapes, RequiredIds,
    ::testing::Values(IdCase{"id", Json{{"id", 503}}, 503}, IdCase{"second_key", Json{{"customer_id", 7}}, 7},
                      IdCase{"null_first_key_falls_through", Json{{"id", nullptr}, {"customer_id", 7}}, 7},
                      IdCase{"missing", Json{{"name", "Usman"}}, std::nullopt},
                      IdCase{"zero", Json{{"id", 0}}, std::nullopt}, IdCase{"negative", Json{{"id", -3}}, std::nullopt},
                      IdCase{"text", Json{{"id", "503"}}, std::nullopt},
                      IdCase{"real", Json{{"id", 503.0}}, std::nullopt},
                      IdCase{"list_instead_of_object", Json::array({Json{{"id", 503}}}), std::nullopt},
                      IdCase{"nothing", Json(), std::nullopt}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(OptionalIds, AreNoneWhenAbsentAndMustBeUsableWhenPresent)
{
    EXPECT_EQ(ReplyId::optional(Json::object(), "order_id"), std::nullopt);
    EXPECT_EQ(ReplyId::optional(Json{{"order_id", 1002}}, "order_id"), 1002);
    EXPECT_THROW(ReplyId::optional(Json{{"order_id", -1}}, "order_id"), ApiException);
}

} // namespace
