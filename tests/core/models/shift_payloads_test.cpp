/*
 * Checks the request bodies for cash drops, shift closing and waste closeout, and the replies to
 * the first two. Bodies are compared as text, which fixes key order and shows whether an unset
 * value is written as null or left out. Replies are read into records whose missing keys take
 * defaults, while wrong kinds throw.
 */
#include "core/models/cash_drop_payload.h"
#include "core/models/cash_drop_result.h"
#include "core/models/close_shift_payload.h"
#include "core/models/close_shift_result.h"
#include "core/models/close_waste_payload.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

TEST(ShiftPayloads, WriteTheBodiesTheBackEndDocuments)
{
    CashDropPayload payOut{QStringLiteral("paid_out"), 500, QStringLiteral("general_expense"),
                           QStringLiteral("Ice and cleaning supplies"), QStringLiteral("482913")};
    EXPECT_EQ(payOut.toJson().dump(),
              R"({"type":"paid_out","amount":500.0,"reason_code":"general_expense",)"
              R"("reason_notes":"Ice and cleaning supplies","manager_pin":"482913"})");
    // The two unset fields differ: a missing reason code is written as null, but a missing manager
    // PIN drops its key.
    const CashDropPayload payIn{QStringLiteral("paid_in"), 1000.5, {}, QStringLiteral("Float top-up"), {}};
    EXPECT_EQ(payIn.toJson().dump(),
              R"({"type":"paid_in","amount":1000.5,"reason_code":null,"reason_notes":"Float top-up"})");

    CloseShiftPayload close;
    close.denominations = Json::parse(R"({"5000":1,"1000":2,"500":0,"100":1,"50":0,"20":0,"10":1,"coins":0})");
    close.countedCash = 7110;
    EXPECT_EQ(close.toJson().dump(),
              R"({"denominations":{"5000":1,"1000":2,"500":0,"100":1,"50":0,"20":0,"10":1,"coins":0},)"
              R"("counted_cash":7110.0})");
    // The PIN is written after the other keys, so back() finds it; without one the body above ends
    // at counted_cash.
    close.managerPin = QStringLiteral("482913");
    EXPECT_EQ(close.toJson().back(), "482913");

    // The extra parentheses are needed because the preprocessor would split the macro argument at
    // the comma inside the braces.
    EXPECT_EQ(
        (CloseWastePayload{QStringLiteral("End of Day Store Closeout"), QStringLiteral("482913")}.toJson().dump()),
        R"({"reason_note":"End of Day Store Closeout","manager_pin":"482913"})");
}

TEST(ShiftResults, ReadCashDropAndCloseReplies)
{
    EXPECT_EQ(CashDropResult::fromJson(Json::parse(
                  R"({"success":true,"message":"Paid out recorded.","cash_drop_id":9,"new_expected_cash":7110.0})")),
              (CashDropResult{true, QStringLiteral("Paid out recorded."), 9, 7110.0}));
    EXPECT_EQ(CashDropResult::fromJson(Json::object()), CashDropResult{});
    // Success must be a real boolean and the drop id an integer, so 1 and 9.0 both throw.
    EXPECT_THROW(CashDropResult::fromJson(Json::parse(R"({"success": 1})")), Json::type_error);
    EXPECT_THROW(CashDropResult::fromJson(Json::parse(R"({"cash_drop_id": 9.0})")), Json::type_error);

    const CloseShiftResult needsPin = CloseShiftResult::fromJson(
        Json::parse(R"({"success":false,"require_pin":true,"unsettled_count":1,"unsettled_total":2552.0,)"
                    R"("message":"1 open order must be settled or overridden."})"));
    // A refusal is an ordinary record, not an exception: the caller looks at requirePin and the
    // unsettled figures, and finds no report.
    EXPECT_TRUE(needsPin.requirePin);
    EXPECT_EQ(needsPin.unsettledCount, 1);
    EXPECT_EQ(needsPin.unsettledTotal, 2552.0);
    EXPECT_FALSE(needsPin.zReport.has_value());
    EXPECT_EQ(needsPin.message, QStringLiteral("1 open order must be settled or overridden."));

    const CloseShiftResult closed = CloseShiftResult::fromJson(
        Json::parse(R"({"success":true,"require_pin":false,"message":"Shift closed.","z_report":{"shift_id":41,)"
                    R"("closed_by_name":"Sana Raza","actual_cash":7000,"cash_variance":-110.0,"status":"closed"}})"));
    ASSERT_TRUE(closed.zReport.has_value());
    EXPECT_EQ(closed.zReport->shiftId, 41);
    EXPECT_EQ(closed.zReport->cashVariance, -110.0);
    // A missing report leaves zReport empty, but text in its place throws.
    EXPECT_THROW(CloseShiftResult::fromJson(Json::parse(R"({"z_report": "none"})")), Json::type_error);
}
