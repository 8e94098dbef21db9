/*
 * Checks the shift record and the reply that carries it. A shift is read from the server's form or
 * from its own stored form, and toJson writes a fixed set of keys that differs from what the
 * server sends. The reply test then shows how a shift, which may sit inside a data map or at the
 * root, combines with the active flag. Shifts are compared as text where key order and number kind
 * matter.
 */
#include "core/models/current_shift_response.h"
#include "core/models/shift_summary.h"

#include "record_json.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// The open shift of the current-shift reply.
constexpr const char* kOpenShift =
    R"({"id":41,"user_id":7,"user_name":"Bilal Ahmed","cashier_name":"Bilal Ahmed","location_id":1,"terminal_id":1,)"
    R"("status":"open","opening_float":5000.0,"cash_sales":2610.0,"digital_sales":1417.5,"khata_sales":0.0,)"
    R"("tab_settlements_cash":0.0,"paid_in":0.0,"paid_out":500.0,"expected_cash":7110.0,"unsettled_count":1,)"
    R"("unsettled_total":2552.0,"total_orders_count":4,"settled_orders_count":3,"business_date":"2025-03-09",)"
    R"("opened_at":"2025-03-09T09:00:00+05:00","elapsed_duration":"5h 20m"})";

} // namespace

TEST(ShiftSummary, ReadsTheOpenShiftAndWritesItsStoredForm)
{
    const ShiftSummary shift = ShiftSummary::fromJson(Json::parse(kOpenShift));
    EXPECT_EQ(shift.id, 41);
    // The reply has no server_shift_id, so the plain id serves as the server's id too.
    EXPECT_EQ(shift.serverShiftId, 41);
    EXPECT_EQ(shift.totalOrdersCount, 4);
    EXPECT_EQ(shift.settledOrdersCount, 3);
    EXPECT_EQ(shift.expectedCash, 7110.0);
    // The stored form is narrower than the record: the total and settled order counts read above
    // are not written, nor is the server shift id. The shift_uuid key is written even when unset,
    // as null. Reading this text back therefore can't restore those two counts.
    EXPECT_EQ(shift.toJson().dump(),
              R"({"id":41,"user_id":7,"user_name":"Bilal Ahmed","cashier_name":"Bilal Ahmed","location_id":1,)"
              R"("terminal_id":1,"status":"open","opening_float":5000.0,"cash_sales":2610.0,"digital_sales":1417.5,)"
              R"("khata_sales":0.0,"tab_settlements_cash":0.0,"paid_in":0.0,"paid_out":500.0,"expected_cash":7110.0,)"
              R"("unsettled_count":1,"unsettled_total":2552.0,"business_date":"2025-03-09",)"
              R"("opened_at":"2025-03-09T09:00:00+05:00","elapsed_duration":"5h 20m","shift_uuid":null})");
}

TEST(ShiftSummary, RoundTripsALocalShiftWithMoneyAsReals)
{
    const std::string local =
        R"({"id":3,"user_id":8,"user_name":"Hina Tariq","cashier_name":"Hina Tariq","location_id":1,)"
        R"("terminal_id":null,"status":"closed_handover","opening_float":7110.0,"cash_sales":-150.25,)"
        R"("digital_sales":123456789012.34,"khata_sales":0.01,"tab_settlements_cash":0.0,"paid_in":0.0,)"
        R"("paid_out":0.0,"expected_cash":6959.75,"unsettled_count":0,"unsettled_total":0.0,)"
        R"("business_date":"2025-03-09","opened_at":"2025-03-09T14:30:00.000","elapsed_duration":null,)"
        R"("shift_uuid":"9b2f6c1e-4a7d-4f3b-8c2e-1d5a6b7c8d9e"})";
    // Covers negative money, a large amount with cents and null optional fields; the dump must
    // give back the same digits, and a null must stay a key rather than vanish.
    EXPECT_EQ(test::roundTrip<ShiftSummary>(local), local);

    // Money that arrives as whole numbers goes out as reals.
    EXPECT_EQ(ShiftSummary::fromJson(Json::parse(R"({"opening_float": 5000})")).toJson()["opening_float"].dump(),
              "5000.0");
}

TEST(ShiftSummary, IdentityAndNameFallbacks)
{
    struct Case {
        const char* json;
        qint64 id;
        std::optional<qint64> serverShiftId;
        const char* userName;
        const char* cashierName;
    };
    // The key shift_id fills the local id but not the server id, whereas id fills both unless
    // server_shift_id is given: id 7 with server id 90 keeps the two apart. The names stand in for
    // each other, so "Ana" as cashier alone becomes the user name too, and "Active Cashier" is
    // used when neither is sent.
    const Case cases[] = {
        {R"({"shift_id": 12})", 12, std::nullopt, "Active Cashier", "Active Cashier"},
        {R"({"id": 7})", 7, 7, "Active Cashier", "Active Cashier"},
        {R"({"id": 7, "server_shift_id": 90})", 7, 90, "Active Cashier", "Active Cashier"},
        {R"({"user_name": "Sam"})", 0, std::nullopt, "Sam", "Sam"},
        {R"({"user_name": "Sam", "cashier_name": "Ana"})", 0, std::nullopt, "Sam", "Ana"},
        {R"({"cashier_name": "Ana"})", 0, std::nullopt, "Ana", "Ana"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const ShiftSummary shift = ShiftSummary::fromJson(Json::parse(c.json));
        EXPECT_EQ(shift.id, c.id);
        EXPECT_EQ(shift.serverShiftId, c.serverShiftId);
        EXPECT_EQ(shift.userName, QString::fromUtf8(c.userName));
        EXPECT_EQ(shift.cashierName, QString::fromUtf8(c.cashierName));
    }
    const ShiftSummary empty = ShiftSummary::fromJson(Json::object());
    // User and location default to 1 and the status to open, so an empty object still reads as an
    // open shift; the missing dates are empty strings, but the terminal is an empty optional.
    EXPECT_EQ(empty.userId, 1);
    EXPECT_EQ(empty.locationId, 1);
    EXPECT_EQ(empty.status, QStringLiteral("open"));
    EXPECT_EQ(empty.expectedCash, 0.0);
    EXPECT_EQ(empty.businessDate, QString());
    EXPECT_EQ(empty.openedAt, QString());
    EXPECT_FALSE(empty.terminalId.has_value());
}

TEST(ShiftSummary, WholeNumbersMustBeIntegers)
{
    // A real is refused here even for a count, unlike the order counts of the shift reports, which
    // are cut to integers.
    EXPECT_THROW(ShiftSummary::fromJson(Json::parse(R"({"id": 41.0})")), Json::type_error);
    EXPECT_THROW(ShiftSummary::fromJson(Json::parse(R"({"unsettled_count": 1.5})")), Json::type_error);
    EXPECT_THROW(ShiftSummary::fromJson(Json::parse(R"({"cash_sales": "2610"})")), Json::type_error);
}

TEST(CurrentShiftResponse, OpenWhenAShiftIsGivenUnlessTheFlagSaysOtherwise)
{
    // The shift constant is spliced into the reply as text, so the closing braces here must match
    // the data map and the root.
    const CurrentShiftResponse open = CurrentShiftResponse::fromJson(Json::parse(
        std::string(R"({"success":true,"data":{"has_active_shift":true,)") + R"("shift":)" + kOpenShift + "}}"));
    EXPECT_TRUE(open.hasActiveShift);
    ASSERT_TRUE(open.shift.has_value());
    EXPECT_EQ(open.shift->paidOut, 500.0);

    const CurrentShiftResponse implied =
        CurrentShiftResponse::fromJson(Json::parse(R"({"data": {"shift": {"id": 3}}})"));
    // With no flag in the reply, the presence of a shift is enough to make it active.
    EXPECT_TRUE(implied.hasActiveShift);
    EXPECT_EQ(implied.shift->id, 3);

    const CurrentShiftResponse flagged =
        CurrentShiftResponse::fromJson(Json::parse(R"({"data": {"has_shift": false, "shift": {"id": 3}}})"));
    // An explicit false, here under the alternative key has_shift, wins over the shift, yet the
    // shift is still kept. Code that asks whether a shift is open must therefore test
    // hasActiveShift and not just whether shift has a value.
    EXPECT_FALSE(flagged.hasActiveShift);
    EXPECT_TRUE(flagged.shift.has_value());

    const CurrentShiftResponse none = CurrentShiftResponse::fromJson(
        Json::parse(R"({"success":true,"data":{"has_active_shift":false,"shift":null}})"));
    EXPECT_FALSE(none.hasActiveShift);
    EXPECT_FALSE(none.shift.has_value());
    // An empty reply means no active shift and is not an error.
    EXPECT_FALSE(CurrentShiftResponse::fromJson(Json::object()).hasActiveShift);
    // Without a data map the root itself is read, so this list is taken as the shift and throws.
    EXPECT_THROW(CurrentShiftResponse::fromJson(Json::parse(R"({"shift": [41]})")), Json::type_error);
}
