/*
 * Builds the register's settings from the nested bootstrap map, writes them out as one flat map,
 * and interprets the delay before a finished ticket is cleared. Reading starts from a default-made
 * record and overwrites it field by field, so a key that is left out keeps its default. The delay
 * is stored as text and only parsed when asked for, which lets one field hold both a word and a
 * number. The flat writer uses that parser too, to give the delay in seconds beside the text.
 */
#include "core/models/pos_settings_model.h"

#include "core/utils/json_read.h"

#include <QRegularExpression>

using namespace JsonRead;

// A sub-map of the bootstrap; absent or null reads as an empty map.
static Json subMap(const Json& data, const char* key)
{
    // The empty map lets the readers run without null checks: a bootstrap without "tax" simply
    // yields the tax defaults. The result is a copy, independent of the bootstrap.
    const Json* map = findObject(data, key);
    return map != nullptr ? *map : Json::object();
}

// The first of two keys in two different maps.
static QString readStringFromEither(const Json& first, const char* firstKey, const Json& second, const char* secondKey)
{
    // The second map is consulted only when the first gives no value.
    if (const std::optional<QString> value = readOptionalString(first, firstKey)) {
        return *value;
    }
    return readString(second, secondKey);
}

PosSettingsModel PosSettingsModel::fromBootstrap(const Json& data)
{
    const Json settings = subMap(data, "settings");
    const Json location = subMap(data, "location");
    const Json tax = subMap(data, "tax");
    const Json currency = subMap(data, "currency");

    // Most reads below pass the field's own current value as the fallback, so those defaults are
    // set in one place, the struct. Reordering the reads is harmless as long as each field is read
    // once.
    PosSettingsModel model;
    model.logo = readOptionalString(settings, "logo");
    // The header and footer may come under a long or a short key; toJson writes both forms.
    model.receiptHeader = readString(settings, {"receipt_header", "header"});
    model.receiptFooter = readString(settings, {"receipt_footer", "footer"});
    // The fallback of the two print switches is a literal true here, not the field's value, so a
    // changed default in the struct must be repeated in these calls.
    model.autoPrintCustomerInvoice =
        readTrueOneOrTextOne(settings, {"auto_print_customer_invoice", "customer_copy"}, true);
    model.autoPrintKitchenDocket = readTrueOneOrTextOne(settings, {"auto_print_kitchen_docket", "kitchen_copy"}, true);
    model.primaryColor = readString(settings, "primary_color", model.primaryColor);
    model.secondaryColor = readString(settings, "secondary_color", model.secondaryColor);
    model.posThemeMode = readString(settings, "pos_theme_mode", model.posThemeMode);
    model.uiScale = readString(settings, "ui_scale", model.uiScale);
    model.requireCustomerDetails = readBool(settings, "require_customer_details", model.requireCustomerDetails);
    model.tableMode = readString(settings, "table_mode", model.tableMode);
    model.cardMachineTracking = readString(settings, "card_machine_tracking", model.cardMachineTracking);
    model.enablePaymentPartners = readBool(settings, "enable_payment_partners", model.enablePaymentPartners);
    // Read from the bootstrap itself, since the partner list lies beside the settings map and not
    // in it.
    model.paymentPartners =
        readObjectList<PaymentPartnerModel>(data, "payment_partners", PaymentPartnerModel::fromJson);
    // Kept as text because the setting may be a word such as "manual" or a number;
    // autoClearDelaySeconds gives it its meaning later.
    model.autoClearCartDelay =
        readTextForm(settings, {"auto_clear_cart_delay", "auto_clear_cart_delay_seconds"}, model.autoClearCartDelay);
    model.autoLockTimeout = readWholeNumber(settings, "auto_lock_timeout", model.autoLockTimeout);
    model.defaultOrderType = readString(settings, "default_order_type", model.defaultOrderType);
    model.enableDiscounts = readBool(settings, "enable_discounts", model.enableDiscounts);
    model.enablePromoCodes = readBool(settings, "enable_promo_codes", model.enablePromoCodes);
    model.discountT1Type = readString(settings, "discount_t1_type", model.discountT1Type);
    // The value may arrive under a "percent" or a "value" key, for either tier. The discount type
    // is read separately, and toJson writes the number back under the "value" key alone.
    model.discountT1Value = readDouble(settings, {"discount_t1_percent", "discount_t1_value"}, model.discountT1Value);
    model.discountT1Cap = readDouble(settings, "discount_t1_cap", model.discountT1Cap);
    model.discountT2Type = readString(settings, "discount_t2_type", model.discountT2Type);
    model.discountT2Value = readDouble(settings, {"discount_t2_percent", "discount_t2_value"}, model.discountT2Value);
    model.discountT2Cap = readDouble(settings, "discount_t2_cap", model.discountT2Cap);
    model.enableCustomerTabs = readBool(settings, "enable_customer_tabs", model.enableCustomerTabs);
    model.isTabEnabledHere = readBool(settings, "is_tab_enabled_here", model.isTabEnabledHere);
    model.tabDefaultCreditLimit = readDouble(settings, "tab_default_credit_limit", model.tabDefaultCreditLimit);
    model.tabDefaultSettlementDays =
        readWholeNumber(settings, "tab_default_settlement_days", model.tabDefaultSettlementDays);
    model.tabRequireManagerPinForLimitChange =
        readBool(settings, "tab_require_manager_pin_for_limit_change", model.tabRequireManagerPinForLimitChange);
    model.tabAllowOverlimitOverride =
        readBool(settings, "tab_allow_overlimit_override", model.tabAllowOverlimitOverride);
    model.tabRequireCustomerPinCharge =
        readBool(settings, "tab_require_customer_pin_charge", model.tabRequireCustomerPinCharge);
    model.tabCustomerPinChargeThreshold =
        readDouble(settings, "tab_customer_pin_charge_threshold", model.tabCustomerPinChargeThreshold);
    model.tabCustomerPinTimeoutSeconds =
        readWholeNumber(settings, "tab_customer_pin_timeout_seconds", model.tabCustomerPinTimeoutSeconds);
    model.enablePosManagerApproval = readBool(settings, "enable_pos_manager_approval", model.enablePosManagerApproval);
    // The branch fields come from the location map under short keys such as "id" and "name";
    // toJson prefixes these with "location_" because its flat map has no sub-map to tell them
    // apart.
    model.locationId = readInt(location, "id", model.locationId);
    model.locationName = readString(location, "name", model.locationName);
    model.locationAddress = readString(location, "address");
    model.locationTelephone = readString(location, "telephone");
    model.hasDinein = readBool(location, "has_dinein", model.hasDinein);
    model.hasCollection = readBool(location, "has_collection", model.hasCollection);
    model.hasDelivery = readBool(location, "has_delivery", model.hasDelivery);
    model.isTaxEnabled = readBool(tax, "is_tax_enabled", model.isTaxEnabled);
    model.isTaxInclusive = readBool(tax, "is_tax_inclusive", model.isTaxInclusive);
    model.isFiscalSyncEnabled = readBool(tax, "is_fiscal_sync_enabled", model.isFiscalSyncEnabled);
    model.cashTaxRate = readDouble(tax, "cash_tax_rate", model.cashTaxRate);
    model.cardTaxRate = readDouble(tax, "card_tax_rate", model.cardTaxRate);
    model.posFee = readDouble(tax, "pos_fee", model.posFee);
    model.posFeeLabel = readString(tax, "pos_fee_label", model.posFeeLabel);
    // The tax map takes precedence for both business numbers, and the settings map fills in under
    // its longer key. If neither has one, the text stays empty.
    model.businessNtn = readStringFromEither(tax, "ntn", settings, "business_ntn");
    model.businessStrn = readStringFromEither(tax, "strn", settings, "business_strn");
    model.enableProvisionalBilling = readBool(settings, "enable_provisional_billing", model.enableProvisionalBilling);
    model.currencySymbol = readString(currency, "symbol", model.currencySymbol);
    return model;
}

Json PosSettingsModel::toJson() const
{
    // The keys of all the sub-maps share one level here, so a new key must not clash with one from
    // another group; a repeated key would overwrite the earlier value.
    Json json;
    json["logo"] = logo;
    // Header, footer and the two print switches are each written under two names with the same
    // value, so a reader of either name finds it. Change both lines of a pair together.
    json["header"] = receiptHeader;
    json["receipt_header"] = receiptHeader;
    json["footer"] = receiptFooter;
    json["receipt_footer"] = receiptFooter;
    json["customer_copy"] = autoPrintCustomerInvoice;
    json["auto_print_customer_invoice"] = autoPrintCustomerInvoice;
    json["kitchen_copy"] = autoPrintKitchenDocket;
    json["auto_print_kitchen_docket"] = autoPrintKitchenDocket;
    json["primary_color"] = primaryColor;
    json["secondary_color"] = secondaryColor;
    json["pos_theme_mode"] = posThemeMode;
    json["ui_scale"] = uiScale;
    json["require_customer_details"] = requireCustomerDetails;
    json["table_mode"] = tableMode;
    json["card_machine_tracking"] = cardMachineTracking;
    json["enable_payment_partners"] = enablePaymentPartners;
    json["payment_partners"] = toJsonArray(paymentPartners);
    // The text and its seconds are written side by side: "15s" gives "15s" and 15. For "manual"
    // the seconds are 0, the same as for an immediate clear, so only the text tells the two apart.
    json["auto_clear_cart_delay"] = autoClearCartDelay;
    json["auto_clear_cart_delay_seconds"] = autoClearCartDelaySeconds();
    json["enable_discounts"] = enableDiscounts;
    json["enable_promo_codes"] = enablePromoCodes;
    json["discount_t1_type"] = discountT1Type;
    json["discount_t1_value"] = discountT1Value;
    json["discount_t1_cap"] = discountT1Cap;
    json["discount_t2_type"] = discountT2Type;
    json["discount_t2_value"] = discountT2Value;
    json["discount_t2_cap"] = discountT2Cap;
    json["enable_customer_tabs"] = enableCustomerTabs;
    json["is_tab_enabled_here"] = isTabEnabledHere;
    json["tab_default_credit_limit"] = tabDefaultCreditLimit;
    json["tab_default_settlement_days"] = tabDefaultSettlementDays;
    json["tab_require_manager_pin_for_limit_change"] = tabRequireManagerPinForLimitChange;
    json["tab_allow_overlimit_override"] = tabAllowOverlimitOverride;
    json["tab_require_customer_pin_charge"] = tabRequireCustomerPinCharge;
    json["tab_customer_pin_charge_threshold"] = tabCustomerPinChargeThreshold;
    json["tab_customer_pin_timeout_seconds"] = tabCustomerPinTimeoutSeconds;
    json["enable_pos_manager_approval"] = enablePosManagerApproval;
    json["location_id"] = locationId;
    json["location_name"] = locationName;
    json["location_address"] = locationAddress;
    json["location_telephone"] = locationTelephone;
    json["has_dinein"] = hasDinein;
    json["has_collection"] = hasCollection;
    json["has_delivery"] = hasDelivery;
    json["is_tax_enabled"] = isTaxEnabled;
    json["is_tax_inclusive"] = isTaxInclusive;
    json["is_fiscal_sync_enabled"] = isFiscalSyncEnabled;
    json["cash_tax_rate"] = cashTaxRate;
    json["card_tax_rate"] = cardTaxRate;
    json["pos_fee"] = posFee;
    json["pos_fee_label"] = posFeeLabel;
    json["business_ntn"] = businessNtn;
    json["business_strn"] = businessStrn;
    json["enable_provisional_billing"] = enableProvisionalBilling;
    json["currency_symbol"] = currencySymbol;
    return json;
}

std::optional<qint64> PosSettingsModel::autoClearDelaySeconds() const
{
    const QString text = autoClearCartDelay.trimmed().toLower();
    // Trimming and lower-casing come first, so " Manual " matches too. An empty text also means
    // clearing by hand, not a delay of 0.
    if (text.isEmpty() || text == QLatin1String("manual")) {
        return std::nullopt;
    }
    // A decimal with a fraction counts its whole seconds ("15.0" is 15, "1.5"
    // is 1); any other text keeps only its digits ("15s" is 15, "-10" is 10).
    static const QRegularExpression decimal(QStringLiteral("^[+-]?([0-9]+)\\.[0-9]+$"));
    // Decimals need their own path because the digit filter below would drop the point and turn
    // "15.0" into 150. The sign lies outside the captured group, so "-1.5" gives 1.
    const QRegularExpressionMatch match = decimal.match(text);
    QString digits;
    if (match.hasMatch()) {
        digits = match.captured(1);
    } else {
        // Keeps ASCII digits in their order and joins them, so "1,000" becomes 1000.
        for (const QChar character : text) {
            if (character >= u'0' && character <= u'9') {
                digits.append(character);
            }
        }
    }
    // The conversion fails on a text without digits, such as "soon", and on a number too large for
    // 64 bits. Both give 0, which means at once and not by hand.
    bool fits = false;
    const qint64 seconds = digits.toLongLong(&fits);
    return fits ? seconds : 0;
}

qint64 PosSettingsModel::autoClearCartDelaySeconds() const
{
    // Folds the absent value into 0; a caller that must tell clearing by hand from clearing at
    // once needs autoClearDelaySeconds.
    return autoClearDelaySeconds().value_or(0);
}
