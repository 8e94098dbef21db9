/*
 * Checks how one flat settings record is built from the nested bootstrap data and written back as
 * a single map. The settings() helper wraps a lone settings map in the data map that fromBootstrap
 * takes, while cases that need the sibling maps parse the whole data map themselves. Written
 * records are compared as dumped text, so key order and number kind count as much as the values.
 * Missing or null input gives defaults, but a value of the wrong kind mostly throws, with the
 * print flags and the delay text as the lenient exceptions.
 */
#include "core/models/pos_settings_model.h"

#include "record_json.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// The data map of the seed bootstrap reply.
constexpr const char* kBootstrap =
    R"({"tenant_id":12,"settings":{"logo":null,"receipt_header":"Karahi Corner\nAuthentic Lahori Karahi",)"
    R"("receipt_footer":"Thank you! Please visit again.","auto_print_customer_invoice":true,)"
    R"("auto_print_kitchen_docket":true,"primary_color":"#4338ca","secondary_color":"#312e81",)"
    R"("pos_theme_mode":"dark","ui_scale":"normal","require_customer_details":false,"table_mode":"text",)"
    R"("card_machine_tracking":"optional","enable_payment_partners":true,"auto_clear_cart_delay_seconds":15,)"
    R"("auto_lock_timeout":300,"default_order_type":"dinein","enable_discounts":true,"enable_promo_codes":true,)"
    R"("discount_t1_type":"percentage","discount_t1_percent":10,"discount_t1_cap":500,)"
    R"("discount_t2_type":"percentage","discount_t2_percent":30,"discount_t2_cap":3000,)"
    R"("enable_customer_tabs":true,"is_tab_enabled_here":true,"tab_default_credit_limit":5000,)"
    R"("tab_default_settlement_days":30,"tab_require_manager_pin_for_limit_change":true,)"
    R"("tab_allow_overlimit_override":true,"tab_require_customer_pin_charge":true,)"
    R"("tab_customer_pin_charge_threshold":3000,"tab_customer_pin_timeout_seconds":60,)"
    R"("enable_pos_manager_approval":true,"enable_provisional_billing":true},)"
    R"("location":{"id":1,"name":"Gulberg Branch","address":"45-B Main Boulevard, Gulberg III, Lahore",)"
    R"("telephone":"042-35761234","has_dinein":true,"has_collection":true,"has_delivery":false},)"
    R"("tax":{"is_tax_enabled":true,"is_tax_inclusive":false,"is_fiscal_sync_enabled":false,"cash_tax_rate":16,)"
    R"("card_tax_rate":5,"pos_fee":1,"pos_fee_label":"POS Service Fee","ntn":"7654321-0",)"
    R"("strn":"03-00-9999-001-11"},"currency":{"symbol":"Rs. "},"payment_partners":[{"id":1,)"
    R"("name":"Card Machine A","charge_percentage":0},{"id":2,"name":"Card Machine B","charge_percentage":2.0}]})";

// The map is joined in as text before parsing, so settingsMap must itself be valid JSON; a
// malformed one fails in Json::parse before the model is reached.
PosSettingsModel settings(const std::string& settingsMap)
{
    return PosSettingsModel::fromBootstrap(Json::parse(R"({"settings":)" + settingsMap + "}"));
}

} // namespace

TEST(PosSettingsModel, WritesTheSeedBootstrapAsOneFlatMap)
{
    const PosSettingsModel model = PosSettingsModel::fromBootstrap(Json::parse(kBootstrap));
    // toJson writes neither auto_lock_timeout nor default_order_type, so the dump below can't
    // cover them and they are checked on the record itself.
    EXPECT_EQ(model.autoLockTimeout, 300);
    EXPECT_EQ(model.defaultOrderType, QStringLiteral("dinein"));
    EXPECT_EQ(model.autoClearDelaySeconds(), 15);
    // Some values go out under two keys: receipt_header also as header, receipt_footer as footer,
    // and the two print flags as customer_copy and kitchen_copy. Others change name, such as
    // discount_t1_percent to discount_t1_value and ntn to business_ntn. Money and rates become
    // reals, so 5000 is written as 5000.0, while day and second counts such as 30 and 15 stay
    // integers.
    EXPECT_EQ(model.toJson().dump(),
              R"({"logo":null,"header":"Karahi Corner\nAuthentic Lahori Karahi",)"
              R"("receipt_header":"Karahi Corner\nAuthentic Lahori Karahi","footer":"Thank you! Please visit again.",)"
              R"("receipt_footer":"Thank you! Please visit again.","customer_copy":true,)"
              R"("auto_print_customer_invoice":true,"kitchen_copy":true,"auto_print_kitchen_docket":true,)"
              R"("primary_color":"#4338ca","secondary_color":"#312e81","pos_theme_mode":"dark","ui_scale":"normal",)"
              R"("require_customer_details":false,"table_mode":"text","card_machine_tracking":"optional",)"
              R"("enable_payment_partners":true,"payment_partners":[{"id":1,"name":"Card Machine A",)"
              R"("charge_percentage":0.0},{"id":2,"name":"Card Machine B","charge_percentage":2.0}],)"
              R"("auto_clear_cart_delay":"15","auto_clear_cart_delay_seconds":15,"enable_discounts":true,)"
              R"("enable_promo_codes":true,"discount_t1_type":"percentage","discount_t1_value":10.0,)"
              R"("discount_t1_cap":500.0,"discount_t2_type":"percentage","discount_t2_value":30.0,)"
              R"("discount_t2_cap":3000.0,"enable_customer_tabs":true,"is_tab_enabled_here":true,)"
              R"("tab_default_credit_limit":5000.0,"tab_default_settlement_days":30,)"
              R"("tab_require_manager_pin_for_limit_change":true,"tab_allow_overlimit_override":true,)"
              R"("tab_require_customer_pin_charge":true,"tab_customer_pin_charge_threshold":3000.0,)"
              R"("tab_customer_pin_timeout_seconds":60,"enable_pos_manager_approval":true,"location_id":1,)"
              R"("location_name":"Gulberg Branch","location_address":"45-B Main Boulevard, Gulberg III, Lahore",)"
              R"("location_telephone":"042-35761234","has_dinein":true,"has_collection":true,"has_delivery":false,)"
              R"("is_tax_enabled":true,"is_tax_inclusive":false,"is_fiscal_sync_enabled":false,"cash_tax_rate":16.0,)"
              R"("card_tax_rate":5.0,"pos_fee":1.0,"pos_fee_label":"POS Service Fee","business_ntn":"7654321-0",)"
              R"("business_strn":"03-00-9999-001-11","enable_provisional_billing":true,"currency_symbol":"Rs. "})");
    // Counts top-level keys, so the partner list is one of the 56; adding a key to toJson means
    // changing both this number and the text above.
    EXPECT_EQ(model.toJson().size(), 56u);
}

TEST(PosSettingsModel, EmptyOrNullSubMapsGiveTheDefaultRecord)
{
    const PosSettingsModel defaults;
    // An absent sub-map and an explicit null both read as an empty one, so a partial reply still
    // gives a usable record.
    EXPECT_EQ(PosSettingsModel::fromBootstrap(Json::object()), defaults);
    EXPECT_EQ(PosSettingsModel::fromBootstrap(Json::parse(
                  R"({"settings":null,"location":null,"tax":null,"currency":null,"payment_partners":null})")),
              defaults);
    const Json json = defaults.toJson();
    // The text key keeps what the seconds key loses: manual, which sets no delay, and a delay of
    // zero both go out as 0 seconds.
    EXPECT_EQ(json["auto_clear_cart_delay"], "manual");
    EXPECT_EQ(json["auto_clear_cart_delay_seconds"], 0);
    EXPECT_EQ(json["logo"], nullptr);
    EXPECT_EQ(json["payment_partners"], Json::array());
    EXPECT_EQ(json["location_name"], "Default Branch");
    EXPECT_EQ(json["currency_symbol"], "Rs. ");
    // The dumped text is compared because JSON numbers 3000 and 3000.0 are equal as values; the
    // text alone shows that a cap is a real and a day count an integer.
    EXPECT_EQ(json["discount_t2_cap"].dump(), "3000.0");
    EXPECT_EQ(json["tab_default_settlement_days"].dump(), "30");
}

TEST(PosSettingsModel, FirstPresentKeyWins)
{
    // Present means not null. An empty string is a value and hides the other key, while null falls
    // through to it.
    EXPECT_EQ(settings(R"({"receipt_header": "", "header": "Old"})").receiptHeader, QString());
    EXPECT_EQ(settings(R"({"receipt_header": null, "header": "Old"})").receiptHeader, QStringLiteral("Old"));
    // The percent key is read before the value key, so 15 beats 20; the value key, which toJson
    // writes, serves when the percent key is missing.
    EXPECT_EQ(settings(R"({"discount_t1_percent": 15, "discount_t1_value": 20})").discountT1Value, 15.0);
    EXPECT_EQ(settings(R"({"discount_t1_value": 20})").discountT1Value, 20.0);
    EXPECT_EQ(settings(R"({"discount_t2_value": 45.5})").discountT2Value, 45.5);
    // Reals given for whole-number settings are cut toward zero, not rounded: 90.7 gives 90 and
    // -1.9 gives -1.
    EXPECT_EQ(settings(R"({"auto_lock_timeout": 90.7})").autoLockTimeout, 90);
    EXPECT_EQ(settings(R"({"tab_customer_pin_timeout_seconds": -1.9})").tabCustomerPinTimeoutSeconds, -1);

    const PosSettingsModel fromSettings =
        PosSettingsModel::fromBootstrap(Json::parse(R"({"settings": {"business_ntn": "111", "business_strn": "222"},)"
                                                    R"( "tax": {"strn": "999"}})"));
    // The tax map has no ntn here, so business_ntn from the settings map is used. The strn is in
    // both maps, and the tax map wins with 999.
    EXPECT_EQ(fromSettings.businessNtn, QStringLiteral("111"));
    EXPECT_EQ(fromSettings.businessStrn, QStringLiteral("999"));
}

TEST(PosSettingsModel, AutomaticPrintFlagsAcceptOneAsTrue)
{
    struct Case {
        const char* settingsMap;
        bool customerInvoice;
    };
    // The auto_print key decides as soon as it isn't null, even when it is false. The value true,
    // the number 1 or 1.0 and the text "1" turn the flag on. Other values, such as the text "true"
    // or the list [1], turn it off without throwing, and with neither key the flag defaults to on.
    const Case cases[] = {
        {R"({"auto_print_customer_invoice": false, "customer_copy": true})", false},
        {R"({"auto_print_customer_invoice": "true"})", false},
        {R"({"auto_print_customer_invoice": 1.0})", true},
        {R"({"auto_print_customer_invoice": null, "customer_copy": "1"})", true},
        {R"({"customer_copy": 1})", true},
        {R"({"customer_copy": 0})", false},
        {R"({"customer_copy": [1]})", false},
        {R"({})", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(settings(c.settingsMap).autoPrintCustomerInvoice, c.customerInvoice) << c.settingsMap;
    }
    // The kitchen flag follows the same rule: 2 is not 1, so it reads as off rather than as any
    // nonzero number would in C++.
    EXPECT_FALSE(settings(R"({"kitchen_copy": 2})").autoPrintKitchenDocket);
    EXPECT_TRUE(settings(R"({"auto_print_kitchen_docket": true, "kitchen_copy": false})").autoPrintKitchenDocket);
}

TEST(PosSettingsModel, AutoClearDelayReadsTheSettingText)
{
    struct Case {
        const char* value; // the JSON value of the setting
        const char* storedText;
        // An empty optional means that the text sets no delay, which is not the same as a delay of
        // 0.
        std::optional<qint64> seconds;
    };
    // Manual in any letter case, or blank text, gives no delay, with outer spaces ignored.
    // Otherwise the number is taken from the text: a unit or minus sign is dropped, so "15s" gives
    // 15 and "-10" gives 10, and a fraction is cut, so "1.5" gives 1. With two dots the dots
    // vanish and "1.2.3" gives 123. Text without digits, or a number too large for 64 bits, gives
    // 0.
    const Case cases[] = {
        {R"("manual")", "manual", std::nullopt},
        {R"("  MaNuAl ")", "  MaNuAl ", std::nullopt},
        {R"("")", "", std::nullopt},
        {R"("   ")", "   ", std::nullopt},
        {R"("off")", "off", 0},
        {R"("15s")", "15s", 15},
        {"30", "30", 30},
        {"0", "0", 0},
        {R"("1.5")", "1.5", 1},
        {"15.0", "15.0", 15},
        {R"("-10")", "-10", 10},
        {R"("-2.75")", "-2.75", 2},
        {R"("1.2.3")", "1.2.3", 123},
        {R"("99999999999999999999")", "99999999999999999999", 0},
        {"true", "true", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const PosSettingsModel model = settings(std::string(R"({"auto_clear_cart_delay": )") + c.value + "}");
        // The text is stored as received, outer spaces included; a JSON number or boolean is
        // stored as its JSON text, so 15.0 keeps its ".0".
        EXPECT_EQ(model.autoClearCartDelay, QString::fromUtf8(c.storedText));
        EXPECT_EQ(model.autoClearDelaySeconds(), c.seconds);
        // This accessor folds the empty optional into 0, so code that must tell manual from zero
        // has to use autoClearDelaySeconds.
        EXPECT_EQ(model.autoClearCartDelaySeconds(), c.seconds.value_or(0));
    }
    // A null text setting falls back to the seconds key.
    EXPECT_EQ(
        settings(R"({"auto_clear_cart_delay": null, "auto_clear_cart_delay_seconds": 20})").autoClearDelaySeconds(),
        20);
}

TEST(PosSettingsModel, PaymentPartnersLiveBesideTheSubMaps)
{
    // Partners are read from beside the settings map; a list nested inside it is ignored without
    // an error.
    const PosSettingsModel nested = settings(R"({"payment_partners": [{"id": 1}]})");
    EXPECT_TRUE(nested.paymentPartners.isEmpty());

    const PosSettingsModel model = PosSettingsModel::fromBootstrap(
        Json::parse(R"({"payment_partners": [{"id": 3}, {"id": 4, "name": "Bank Alfalah",)"
                    R"( "charge_percentage": 1.75}]})"));
    ASSERT_EQ(model.paymentPartners.size(), 2);
    // A partner without a name or charge takes the defaults "Card POS" and 0.0.
    EXPECT_EQ(model.paymentPartners[0], (PaymentPartnerModel{3, QStringLiteral("Card POS"), 0.0}));
    EXPECT_EQ(model.paymentPartners[1].toJson().dump(), R"({"id":4,"name":"Bank Alfalah","charge_percentage":1.75})");
    const std::string partner = R"({"id":2,"name":"Card Machine B","charge_percentage":2.0})";
    EXPECT_EQ(test::roundTrip<PaymentPartnerModel>(partner), partner);
}

TEST(PosSettingsModel, AValueOfTheWrongKindFailsTheWholeRecord)
{
    // Kinds are strict here: enable_discounts needs a real boolean, so 1 fails although the print
    // flags accept it, and an id of 1.0 fails although it is whole. One bad partner rejects the
    // entire record instead of being skipped, so a caller never gets a partly read list.
    const char* const bad[] = {
        R"({"settings": {"auto_lock_timeout": "300"}})",
        R"({"settings": {"receipt_header": 5}})",
        R"({"settings": {"discount_t1_percent": "10"}})",
        R"({"settings": {"enable_discounts": 1}})",
        R"({"settings": {"logo": false}})",
        R"({"location": {"id": 1.0}})",
        R"({"location": {"id": "1"}})",
        R"({"tax": {"cash_tax_rate": "16"}})",
        R"({"tax": {"ntn": 7654321}})",
        R"({"currency": {"symbol": ["Rs."]}})",
        R"({"settings": []})",
        R"({"tax": "inclusive"})",
        R"({"payment_partners": {"id": 1}})",
        R"({"payment_partners": [{"id": 1}, 2]})",
        R"({"payment_partners": [{"id": 1.5}]})",
        R"({"payment_partners": [{"charge_percentage": "2"}]})",
    };
    for (const char* data : bad) {
        EXPECT_THROW(PosSettingsModel::fromBootstrap(Json::parse(data)), Json::type_error) << data;
    }
}
