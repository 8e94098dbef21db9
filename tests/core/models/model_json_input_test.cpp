// Every record reader against the inputs the back end and the local store can
// send: nulls, values of the wrong kind, and amounts at the extremes.
#include "core/models/cash_drop_result.h"
#include "core/models/catalog_response.h"
#include "core/models/checkout_result.h"
#include "core/models/close_shift_result.h"
#include "core/models/current_shift_response.h"
#include "core/models/customer_khata_ledger_entry.h"
#include "core/models/customer_model.h"
#include "core/models/fire_batch_result.h"
#include "core/models/khata_settle_result.h"
#include "core/models/manager_authorization_result.h"
#include "core/models/order_detail.h"
#include "core/models/order_summary.h"
#include "core/models/pos_settings_model.h"
#include "core/models/staff_session.h"
#include "core/models/tenant_login_response.h"
#include "core/models/x_report_data.h"
#include "core/models/z_report_data.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

// Compares two readings through the record's own operator==, so a field that the operator left out
// would go unnoticed here. Each instantiation is a plain function and can be stored as a pointer
// in the table of cases.
template <typename Record> bool sameRecord(const Json& left, const Json& right)
{
    return Record::fromJson(left) == Record::fromJson(right);
}

// CheckoutResult::fromJson takes more than the JSON, so it does not fit the template above. Both
// sides get identical extra arguments, which leaves the JSON as the only possible source of a
// difference.
bool sameCheckout(const Json& left, const Json& right)
{
    return CheckoutResult::fromJson(left, QStringLiteral("cash"), 100, 0)
        == CheckoutResult::fromJson(right, QStringLiteral("cash"), 100, 0);
}

// The settings are read by fromBootstrap instead of fromJson, so they need a function of their own
// with the signature that NullCase expects.
bool sameSettings(const Json& left, const Json& right)
{
    return PosSettingsModel::fromBootstrap(left) == PosSettingsModel::fromBootstrap(right);
}

// Used where only the throw matters. The cast to void discards the record on purpose and keeps an
// unused result from causing a warning. If reading succeeds the function simply returns, and the
// EXPECT_THROW around it fails.
template <typename Record> void read(const Json& json)
{
    static_cast<void>(Record::fromJson(json));
}

// Supplies the extra arguments so that the checkout reader has the same signature as the others;
// the wrong kinds under test come from the JSON alone.
void readCheckout(const Json& json)
{
    static_cast<void>(CheckoutResult::fromJson(json, QStringLiteral("cash"), 0, 0));
}

// Adapts fromBootstrap to the same signature, for the row with a wrong "location".
void readSettings(const Json& json)
{
    static_cast<void>(PosSettingsModel::fromBootstrap(json));
}

// The same object with its null members left out.
Json withoutNulls(const Json& object)
{
    // Starting from an object matters when every member is null: the result is then {}, whereas a
    // default-constructed Json would be null, which is a different input for the readers.
    Json result = Json::object();
    // Only the top level is filtered. Nulls deeper down, such as those inside report_sections of
    // the ZReportData row, stay in both forms, so for them the comparison shows that they can be
    // read without a throw.
    for (const auto& item : object.items()) {
        if (!item.value().is_null()) {
            result[item.key()] = item.value();
        }
    }
    return result;
}

// One row per record type. To cover a new record, add a row whose text lists its keys as null,
// together with the function that reads and compares it.
struct NullCase {
    // Becomes the last part of the generated test's name. GoogleTest requires these names to be
    // unique within the suite and to consist of letters, digits and underscores.
    const char* name;
    // A plain function pointer, so that template instantiations and the hand-written functions can
    // share one table.
    bool (*same)(const Json&, const Json&);
    // Some rows keep a real value next to the nulls, so that a fallback has something to find. In
    // the MenuItem row id is null and menu_id is 7: if the null id counted as present, the 7 would
    // not be reached and the two forms would differ. The CustomerModel row does the same with a
    // null name beside the first name "Imran", from which the name is built.
    const char* withNulls;
};

// The fixture adds nothing of its own; it exists to give the parameterised suite its name and
// access to GetParam.
class NullReadsAsMissing : public ::testing::TestWithParam<NullCase> { };

TEST_P(NullReadsAsMissing, ForEveryKeyOfTheRecord)
{
    // The expected value is not written down anywhere: the same text is read once with its nulls
    // and once without them, and the two records must match. In the MenuOption row, for example,
    // is_required is true and min_selected is null, so both forms have to end up with a minimum of
    // 1. The defaults themselves are pinned in the tests of the single models.
    const Json nulls = Json::parse(GetParam().withNulls);
    // A throw in either reading also fails the test, so a reader that rejects null for one of the
    // listed keys is caught as well.
    EXPECT_TRUE(GetParam().same(nulls, withoutNulls(nulls)));
}

// Times stay fixed in both forms: a missing time reads as "now".
INSTANTIATE_TEST_SUITE_P(
    Records, NullReadsAsMissing,
    ::testing::Values(
        NullCase{"OrderItemDetail", sameRecord<OrderItemDetail>,
                 R"({"id":null,"order_menu_id":null,"name":"Roti","base_name":null,"price":null,"quantity":null,)"
                 R"("refunded_qty":null,"is_custom":null,"selected_options":null,"is_fired":null,)"
                 R"("order_batch_id":null,"batch_number":null,"comment":null})"},
        NullCase{"OrderItemOptionDetail", sameRecord<OrderItemOptionDetail>,
                 R"({"option_value_id":null,"qty":null,"name":null,"price":null})"},
        NullCase{"OrderSummary", sameRecord<OrderSummary>,
                 R"({"order_id":null,"total":12.5,"subtotal":null,"tax_amount":null,"discount_amount":null,)"
                 R"("amount_paid":null,)"
                 R"("balance_due":null,"customer_name":null,"telephone":null,"table_number":null,"order_type":null,)"
                 R"("payment_status":null,"payment_method":null,"status_name":null,)"
                 R"("created_at":"2025-03-09T10:20:00+05:00","elapsed_time":null,"refunded_amount":null,"items":null,)"
                 R"("items_json":null,"is_unpaid":null,"client_uuid":null,"daily_seq":null,"terminal_id":null})"},
        NullCase{"OrderDetail", sameRecord<OrderDetail>,
                 R"({"order_id":null,"order_type":null,"payment_status":null,"payment_method":null,"total":null,)"
                 R"("amount_paid":null,"balance_due":null,"created_at":"2025-03-09T10:05:00Z","cashier_name":null,)"
                 R"("status_name":null,"fiscal_invoice_no":null,"cart":null,"customer":null,"coupon":null,)"
                 R"("manual_discount":null,"totals":null,"client_uuid":null,"daily_seq":null,"terminal_id":null})"},
        NullCase{"CheckoutResult", sameCheckout,
                 R"({"total":null,"order_id":null,"invoice_no":null,"subtotal":null,"discount_amount":null,)"
                 R"("tax_amount":null,"pos_fee":null,"payment_method":null,"fiscal_invoice_no":null,)"
                 R"("receipt_data":null,"data":null})"},
        NullCase{"FireBatchResult", sameRecord<FireBatchResult>,
                 R"({"data":null,"batch_id":null,"batch_number":null,"order_id":null,"invoice_no":null,)"
                 R"("display_order_number":null,"cart":null})"},
        NullCase{"MenuItem", sameRecord<MenuItem>,
                 R"({"id":null,"menu_id":7,"name":null,"menu_name":null,"description":null,"price":null,"sku":null,)"
                 R"("priority":null,"category_ids":null,"is_available":null,"is_tracked":null,"stock_qty":null,)"
                 R"("thumb":null,"thumb_url":null,"options":null})"},
        NullCase{"MenuOption", sameRecord<MenuOption>,
                 R"({"menu_option_id":null,"option_id":null,"option_name":null,"display_type":null,)"
                 R"("is_required":true,"min_selected":null,"max_selected":null,"values":null})"},
        NullCase{"MenuOptionValue", sameRecord<MenuOptionValue>,
                 R"({"option_value_id":null,"id":null,"name":null,"price":null,"is_default":null})"},
        NullCase{"CategoryModel", sameRecord<CategoryModel>,
                 R"({"id":null,"category_id":null,"name":null,"slug":null,"priority":null})"},
        NullCase{"CatalogResponse", sameRecord<CatalogResponse>, R"({"data":null,"categories":null,"menus":null})"},
        NullCase{"PosSettingsModel", sameSettings,
                 R"({"settings":null,"location":null,"tax":null,"currency":null,"payment_partners":null})"},
        NullCase{"PaymentPartnerModel", sameRecord<PaymentPartnerModel>,
                 R"({"id":null,"name":null,"charge_percentage":null})"},
        NullCase{"StaffUser", sameRecord<StaffUser>,
                 R"({"id":null,"staff_id":null,"user_id":9,"name":null,"staff_name":null,"username":null,)"
                 R"("email":null,"role":null,"is_manager":null,"avatar_url":null,"pin_hash":null,"pin_length":null})"},
        NullCase{"StaffSession", sameRecord<StaffSession>,
                 R"({"data":null,"token":null,"staff":null,"active_shift_id":null,"active_shift":null,)"
                 R"("expires_at":null})"},
        NullCase{"TenantLoginResponse", sameRecord<TenantLoginResponse>,
                 R"({"data":null,"token":null,"tenant":null,"locations":null,"default_location_id":null})"},
        NullCase{"AvailableLocation", sameRecord<AvailableLocation>,
                 R"({"id":null,"location_id":null,"name":null,"location_name":null,"terminals":null})"},
        NullCase{"AvailableTerminal", sameRecord<AvailableTerminal>, R"({"id":null,"name":null,"is_default":null})"},
        NullCase{"ManagerAuthorizationResult", sameRecord<ManagerAuthorizationResult>,
                 R"({"success":null,"data":null,"manager_id":null,"manager_name":null,"reason_code":null,)"
                 R"("pin":null,"approval_id":null})"},
        NullCase{"ShiftSummary", sameRecord<ShiftSummary>,
                 R"({"id":null,"shift_id":null,"server_shift_id":null,"shift_uuid":null,"user_id":null,)"
                 R"("user_name":null,"cashier_name":null,"location_id":null,"terminal_id":null,"status":null,)"
                 R"("opening_float":null,"cash_sales":null,"digital_sales":null,"khata_sales":null,)"
                 R"("tab_settlements_cash":null,"paid_in":null,"paid_out":null,"expected_cash":null,)"
                 R"("unsettled_count":null,"unsettled_total":null,"total_orders_count":null,)"
                 R"("settled_orders_count":null,"business_date":null,"opened_at":null,"elapsed_duration":null})"},
        NullCase{"CurrentShiftResponse", sameRecord<CurrentShiftResponse>,
                 R"({"data":null,"has_active_shift":null,"has_shift":null,"shift":null})"},
        NullCase{"CashDropResult", sameRecord<CashDropResult>,
                 R"({"success":null,"message":null,"cash_drop_id":null,"new_expected_cash":null})"},
        NullCase{"CloseShiftResult", sameRecord<CloseShiftResult>,
                 R"({"success":null,"require_pin":null,"unsettled_count":null,"unsettled_total":null,)"
                 R"("z_report":null,"message":null})"},
        NullCase{"XReportData", sameRecord<XReportData>,
                 R"({"shift_id":null,"id":null,"cashier_name":null,"user_name":null,"audited_by_name":null,)"
                 R"("business_date":null,"opened_at":null,"opening_float":null,"cash_sales":null,)"
                 R"("digital_sales":null,"khata_sales":null,"tab_settlements_cash":null,"paid_in":null,)"
                 R"("paid_out":null,"expected_cash":null,"other_shifts_cash_back":null,"report_sections":null,)"
                 R"("store_name":null,"branch_name":null,"terminal_name":null,"terminal_id":null,"is_offline":null,)"
                 R"("total_orders":null,"void_orders_count":null,"void_orders_amount":null,)"
                 R"("refund_orders_count":null,"refund_orders_amount":null,"discount_orders_count":null,)"
                 R"("discount_orders_amount":null})"},
        NullCase{"ZReportData", sameRecord<ZReportData>,
                 R"({"shift_id":41,"closed_by_name":null,"closed_at":null,"actual_cash":null,"cash_variance":null,)"
                 R"("report_sections":[{"title":null,"lines":[{"label":null,"value":null,"is_bold":null}]}]})"},
        NullCase{"CustomerModel", sameRecord<CustomerModel>,
                 R"({"id":null,"customer_id":null,"first_name":"Imran","last_name":null,"name":null,)"
                 R"("telephone":null,"formatted_telephone":null,"email":null,"tab_enabled":null,)"
                 R"("credit_limit":null,"current_tab_balance":null,"payment_terms_days":null,"address":null,)"
                 R"("client_uuid":null,"is_synced":null})"},
        NullCase{"CustomerKhataLedgerEntry", sameRecord<CustomerKhataLedgerEntry>,
                 R"({"id":null,"type":null,"amount":25,"base_settled":null,"base_amount":null,"tax_amount":null,)"
                 R"("payment_method":null,"order_id":null,"reference":null,"reference_no":null,"notes":null,)"
                 R"("created_at":null,"date":"2025-02-20T21:05:00","staff_name":null,"payment_partner_name":null})"},
        NullCase{"KhataSettleResult", sameRecord<KhataSettleResult>,
                 R"({"data":null,"transaction_id":null,"id":null,"amount_collected":null,"amount":null,)"
                 R"("base_settled":null,"base_amount":null,"tax_amount":null,"new_balance":null,)"
                 R"("remaining_balance":null,"is_offline":null})"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// One row per wrong value. Each text carries a single mistake, so that a throw can be traced to
// the key named in the row.
struct WrongKindCase {
    // Starts with the record type and then says what is wrong, because the name is what a failing
    // run shows. The same naming limits apply as in NullCase.
    const char* name;
    // Points to read<Record>, readCheckout or readSettings. The record is thrown away, so nothing
    // but the exception can be observed.
    void (*read)(const Json&);
    // The value must be valid JSON of the wrong kind. Text is not converted even if it looks like
    // a number, as with "0" for a price, and a real such as 1.0 is not an integer. The order id
    // 18446744073709551615 is 2^64 - 1: it parses as an unsigned number but does not fit a signed
    // 64-bit id, and it has to throw instead of wrapping round to -1.
    const char* json;
};

// A separate fixture class is needed because the parameter type differs from that of the null
// cases.
class WrongKindFails : public ::testing::TestWithParam<WrongKindCase> { };

TEST_P(WrongKindFails, WithTheJsonTypeError)
{
    // Parsing takes place inside the checked expression, but a malformed literal does not pass by
    // accident: it throws parse_error, which is not a type_error. The exact type matters, since an
    // exception of another kind, or none, fails the row.
    EXPECT_THROW(GetParam().read(Json::parse(GetParam().json)), Json::type_error);
}

INSTANTIATE_TEST_SUITE_P(
    Records, WrongKindFails,
    ::testing::Values(
        WrongKindCase{"OrderItemOptionDetail_price_text", read<OrderItemOptionDetail>, R"({"price": "0"})"},
        WrongKindCase{"OrderItemDetail_option_not_a_map", read<OrderItemDetail>, R"({"selected_options": [1]})"},
        WrongKindCase{"OrderItemDetail_fired_flag_number", read<OrderItemDetail>, R"({"is_fired": 1})"},
        WrongKindCase{"OrderSummary_status_number", read<OrderSummary>, R"({"status_name": 3})"},
        WrongKindCase{"OrderSummary_total_text", read<OrderSummary>, R"({"total": "1566.0"})"},
        WrongKindCase{"OrderSummary_item_not_a_map", read<OrderSummary>, R"({"items": ["Roti"]})"},
        WrongKindCase{"OrderSummary_order_id_beyond_64_bits", read<OrderSummary>,
                      R"({"order_id": 18446744073709551615})"},
        WrongKindCase{"OrderSummary_unpaid_flag_text", read<OrderSummary>, R"({"is_unpaid": "true"})"},
        WrongKindCase{"OrderDetail_cart_not_a_list", read<OrderDetail>, R"({"data": {"cart": {"id": 1}}})"},
        WrongKindCase{"OrderDetail_customer_not_a_map", read<OrderDetail>, R"({"customer": "Imran"})"},
        WrongKindCase{"OrderDetail_totals_not_a_list", read<OrderDetail>, R"({"totals": {"code": "tax"}})"},
        WrongKindCase{"OrderDetail_not_a_map", read<OrderDetail>, R"([1, 2])"},
        WrongKindCase{"CheckoutResult_real_order_id", readCheckout, R"({"data": {"order_id": 9.5}})"},
        WrongKindCase{"CheckoutResult_receipt_data_list", readCheckout, R"({"receipt_data": []})"},
        WrongKindCase{"FireBatchResult_data_list", read<FireBatchResult>, R"({"data": []})"},
        WrongKindCase{"FireBatchResult_invoice_number", read<FireBatchResult>, R"({"invoice_no": 1002})"},
        WrongKindCase{"CategoryModel_priority_real", read<CategoryModel>, R"({"priority": 1.0})"},
        WrongKindCase{"MenuOptionValue_default_text", read<MenuOptionValue>, R"({"is_default": "true"})"},
        WrongKindCase{"MenuOption_max_text", read<MenuOption>, R"({"max_selected": "2"})"},
        WrongKindCase{"MenuItem_thumb_number", read<MenuItem>, R"({"thumb": 1})"},
        WrongKindCase{"CatalogResponse_menus_map", read<CatalogResponse>, R"({"data": {"menus": {}}})"},
        WrongKindCase{"PaymentPartnerModel_name_number", read<PaymentPartnerModel>, R"({"name": 1})"},
        WrongKindCase{"PosSettingsModel_location_list", readSettings, R"({"location": [1]})"},
        WrongKindCase{"StaffUser_name_number", read<StaffUser>, R"({"name": 7})"},
        WrongKindCase{"StaffSession_token_number", read<StaffSession>, R"({"data": {"token": 123}})"},
        WrongKindCase{"TenantLoginResponse_location_not_a_map", read<TenantLoginResponse>, R"({"locations": [1]})"},
        WrongKindCase{"AvailableLocation_terminals_map", read<AvailableLocation>, R"({"terminals": {"id": 1}})"},
        WrongKindCase{"AvailableTerminal_id_text", read<AvailableTerminal>, R"({"id": "1"})"},
        WrongKindCase{"ManagerAuthorizationResult_manager_id_text", read<ManagerAuthorizationResult>,
                      R"({"data": {"manager_id": "3"}})"},
        WrongKindCase{"ManagerAuthorizationResult_pin_number", read<ManagerAuthorizationResult>, R"({"pin": 482913})"},
        WrongKindCase{"ShiftSummary_status_bool", read<ShiftSummary>, R"({"status": true})"},
        WrongKindCase{"CurrentShiftResponse_flag_text", read<CurrentShiftResponse>, R"({"has_active_shift": "yes"})"},
        WrongKindCase{"CashDropResult_message_number", read<CashDropResult>, R"({"message": 1})"},
        WrongKindCase{"CloseShiftResult_require_pin_number", read<CloseShiftResult>, R"({"require_pin": 1})"},
        WrongKindCase{"XReportData_store_name_number", read<XReportData>, R"({"store_name": 5})"},
        WrongKindCase{"ZReportData_closed_at_number", read<ZReportData>, R"({"closed_at": 1741500000})"},
        WrongKindCase{"ReportSection_title_number", read<ReportSection>, R"({"title": 1})"},
        WrongKindCase{"ReportSectionLine_value_number", read<ReportSectionLine>, R"({"value": 2610.0})"},
        WrongKindCase{"CustomerModel_tab_balance_text", read<CustomerModel>, R"({"current_tab_balance": "1250"})"},
        WrongKindCase{"CustomerKhataLedgerEntry_type_number", read<CustomerKhataLedgerEntry>, R"({"type": 1})"},
        WrongKindCase{"KhataSettleResult_balance_text", read<KhataSettleResult>, R"({"new_balance": "0"})"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Amounts have to pass through the readers unchanged: no rounding to cents, no clamping of
// negatives and no detour through a narrower type. Every reader is tried with every amount, so a
// new record with amounts needs just one more entry in the list.
TEST(RecordAmounts, KeepTheirValueAtTheExtremes)
{
    using Reader = double (*)(double);
    // The lambdas capture nothing, so they convert to the function pointer type above. Each one
    // puts the amount under a single key, reads the record and returns that one field.
    const Reader readers[] = {
        [](double v) {
            // The Json is built from the double directly, not from text, so the parser's number
            // handling plays no part. A list of pairs that start with a string becomes an object,
            // here {"total": v}.
            return OrderSummary::fromJson(Json{{"total", v}}).total;
        },
        [](double v) {
            // The extra level of braces makes a nested object, {"data": {"balance_due": v}}, so
            // this entry also goes through the step into "data".
            return OrderDetail::fromJson(Json{{"data", {{"balance_due", v}}}}).balanceDue;
        },
        [](double v) {
            // The fixed arguments must not replace the total that the JSON carries.
            return CheckoutResult::fromJson(Json{{"total", v}}, QString(), 0, 0).total;
        },
        [](double v) {
            return MenuItem::fromJson(Json{{"price", v}}).price;
        },
        [](double v) {
            // This entry returns the amount from the written JSON, so it covers toJson as well as
            // fromJson; a loss on either side would show.
            return ShiftSummary::fromJson(Json{{"expected_cash", v}}).toJson()["expected_cash"].get<double>();
        },
        [](double v) {
            // A variance can have either sign, so the negative amounts matter here as much as the
            // large ones.
            return ZReportData::fromJson(Json{{"cash_variance", v}}).cashVariance;
        },
        [](double v) {
            // Like the shift entry, this goes through writing too. The balance itself must keep
            // its sign, although the available credit derived from it has a floor of zero.
            return CustomerModel::fromJson(Json{{"current_tab_balance", v}})
                .toJson()["current_tab_balance"]
                .get<double>();
        },
        [](double v) {
            // Read from inside "data", and a negative balance has to stay negative.
            return KhataSettleResult::fromJson(Json{{"data", {{"new_balance", v}}}}).newBalance;
        },
        [](double v) {
            // The cap sits inside the "settings" map of the bootstrap data, hence the nested
            // braces.
            return PosSettingsModel::fromBootstrap(Json{{"settings", {{"discount_t1_cap", v}}}}).discountT1Cap;
        },
    };
    // Each amount breaks a different shortcut. A float could not hold -123456789012.34, and
    // multiplying the largest double by 100 to count in cents would overflow to infinity.
    // 9007199254740993 is 2^53 + 1, which a double cannot represent: the literal already becomes
    // 9007199254740992 when compiled, so the check is that nothing changes after that point.
    for (double amount : {-0.01, -123456789012.34, 99999999999999.99, 9007199254740993.0,
                          std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()}) {
        for (const Reader& readAmount : readers) {
            // EXPECT_EQ compares exactly, where EXPECT_DOUBLE_EQ would let a difference of a few
            // units in the last place pass.
            EXPECT_EQ(readAmount(amount), amount);
        }
    }
}

} // namespace
