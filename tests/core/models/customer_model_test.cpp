/*
 * Pins the JSON form of a customer and the values derived from it. Each case builds a
 * CustomerModel, from text or by setting fields, and then checks fields, the written JSON, or the
 * results of availableCredit, initials and copyWith. Flags are read leniently, whereas ids,
 * amounts and texts of the wrong kind throw.
 */
#include "core/models/customer_model.h"

#include "record_json.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

TEST(CustomerModel, RoundTripsTheFormTheCartCarries)
{
    // The comparison is on the whole string, so key order and number format matter.
    // available_credit has to agree with the other amounts, because it is worked out when writing:
    // 5000 - 1250 = 3750.
    const std::string imran =
        R"({"id":501,"customer_id":501,"first_name":"Imran","last_name":"Qureshi","name":"Imran Qureshi",)"
        R"("telephone":"03001234567","formatted_telephone":"0300-1234567","tab_enabled":true,"credit_limit":5000.0,)"
        R"("current_tab_balance":1250.0,"available_credit":3750.0,"payment_terms_days":30,)"
        R"("address":"House 12, Street 4, Gulberg III, Lahore","is_synced":true})";
    EXPECT_EQ(test::roundTrip<CustomerModel>(imran), imran);

    // A customer not yet synced has a negative id, which needs more than 32 bits. The negative
    // balance raises the credit above the limit, 0 - (-25.5) = 25.5, and the absent
    // formatted_telephone and address must not reappear as keys.
    const std::string offline =
        R"({"id":-1741500000000,"customer_id":-1741500000000,"first_name":"","last_name":"","name":"Usman Ali",)"
        R"("telephone":"03451234567","email":"usman@example.test","tab_enabled":false,"credit_limit":0.0,)"
        R"("current_tab_balance":-25.5,"available_credit":25.5,"payment_terms_days":15,)"
        R"("client_uuid":"3f0c9a2e-7b1d-4c5e-9a8f-0b1c2d3e4f50","is_synced":false})";
    EXPECT_EQ(test::roundTrip<CustomerModel>(offline), offline);
}

TEST(CustomerModel, ReadsTheCustomerListEntry)
{
    const CustomerModel customer = CustomerModel::fromJson(Json::parse(
        R"({"id":502,"first_name":"Ayesha","last_name":"Malik","name":"Ayesha Malik","telephone":"03214567890",)"
        R"("email":"ayesha@example.com","tab_enabled":false,"credit_limit":0.0,"current_tab_balance":0.0,)"
        R"("payment_terms_days":30})"));
    EXPECT_EQ(customer.id, 502);
    EXPECT_EQ(customer.email, QStringLiteral("ayesha@example.com"));
    EXPECT_FALSE(customer.formattedTelephone.has_value());
    EXPECT_FALSE(customer.address.has_value());
    EXPECT_TRUE(customer.isSynced);
    EXPECT_EQ(customer.initials(), QStringLiteral("AM"));
}

TEST(CustomerModel, DefaultsAndNameRules)
{
    // Even an empty object gives a complete record. Optional texts such as email and address are
    // left out when writing, while the plain fields appear with their defaults.
    const CustomerModel empty = CustomerModel::fromJson(Json::object());
    EXPECT_EQ(empty.toJson().dump(),
              R"({"id":0,"customer_id":0,"first_name":"","last_name":"","name":"Customer","telephone":"",)"
              R"("tab_enabled":false,"credit_limit":0.0,"current_tab_balance":0.0,"available_credit":0.0,)"
              R"("payment_terms_days":30,"is_synced":true})");

    struct Case {
        const char* json;
        const char* name;
    };
    // Without a name key, the name is joined from the first and last name and trimmed. Blank parts
    // therefore give an empty name, and the "Customer" default applies when neither part is
    // present. A name that is present but empty is kept and not rebuilt from "Imran".
    const Case cases[] = {
        {R"({"first_name": "Imran"})", "Imran"},
        {R"({"last_name": "Qureshi"})", "Qureshi"},
        {R"({"first_name": "  ", "last_name": " "})", ""},
        {R"({"first_name": "Imran", "name": ""})", ""},
        {R"({"customer_id": 42})", "Customer"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CustomerModel::fromJson(Json::parse(c.json)).name, QString::fromUtf8(c.name)) << c.json;
    }
    // customer_id stands in for a missing id.
    EXPECT_EQ(CustomerModel::fromJson(Json::parse(R"({"customer_id": 42})")).id, 42);
}

TEST(CustomerModel, FlagsCountTrueOrTheNumberOne)
{
    struct Case {
        const char* value;
        bool tabEnabled;
        bool isSynced;
    };
    // Text never counts as true, not even "true" or "1", and it does not throw. A null takes the
    // default of its field, which is why the last row differs between the two flags: false for the
    // tab, true for synced.
    const Case cases[] = {
        {"true", true, true},    {"1", true, true},           {"1.0", true, true},      {"0", false, false},
        {"false", false, false}, {R"("true")", false, false}, {R"("1")", false, false}, {"null", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The value is spliced in as raw JSON so that 1 and "1" stay different kinds.
        const Json json =
            Json::parse(std::string(R"({"tab_enabled": )") + c.value + R"(, "is_synced": )" + c.value + "}");
        const CustomerModel customer = CustomerModel::fromJson(json);
        EXPECT_EQ(customer.tabEnabled, c.tabEnabled);
        EXPECT_EQ(customer.isSynced, c.isSynced);
    }
}

TEST(CustomerModel, AvailableCreditNeverGoesBelowZero)
{
    struct Case {
        double limit;
        double balance;
        double available;
    };
    // The credit is the limit minus the balance, with a floor of zero: 5000 - 6000 gives 0, and
    // 5000 - (-250.75) gives 5250.75. The last row shows that cents survive next to a very large
    // limit.
    const Case cases[] = {
        {5000, 1250, 3750}, {5000, 6000, 0}, {5000, -250.75, 5250.75}, {0, 0, 0}, {1e12, 0.01, 999999999999.99},
    };
    for (const Case& c : cases) {
        CustomerModel customer;
        customer.creditLimit = c.limit;
        customer.currentTabBalance = c.balance;
        EXPECT_DOUBLE_EQ(customer.availableCredit(), c.available);
        EXPECT_DOUBLE_EQ(customer.toJson()["available_credit"].get<double>(), c.available);
    }
    // A whole number in the input is accepted as an amount, and it is written back as a real,
    // 5000.0.
    const CustomerModel reading =
        CustomerModel::fromJson(Json::parse(R"({"credit_limit": 5000, "current_tab_balance": 100})"));
    EXPECT_EQ(reading.creditLimit, 5000.0);
    EXPECT_EQ(reading.toJson()["credit_limit"].dump(), "5000.0");
    // copyWith replaces the balance in a new record; the source keeps its 100.
    const CustomerModel charged = reading.copyWith(4200.5);
    EXPECT_EQ(charged.currentTabBalance, 4200.5);
    EXPECT_EQ(charged.creditLimit, 5000.0);
    EXPECT_EQ(reading.currentTabBalance, 100.0);
}

TEST(CustomerModel, Initials)
{
    struct Case {
        const char* name;
        const char* initials;
    };
    // The first letters of the first two words are used, upper-cased, so a third word is ignored.
    // Spaces and tabs around or between words do not count, and a blank name gives "C".
    const Case cases[] = {
        {"  ", "C"}, {"", "C"}, {"imran", "I"}, {"imran ali qureshi", "IA"}, {"  sana\t raza ", "SR"},
    };
    for (const Case& c : cases) {
        CustomerModel customer;
        customer.name = QString::fromUtf8(c.name);
        EXPECT_EQ(customer.initials(), QString::fromUtf8(c.initials)) << c.name;
    }
}

TEST(CustomerModel, IdsAndMoneyMustHaveTheirKind)
{
    // Neither text that looks like a number nor a real where an integer belongs is converted; each
    // input has to throw.
    for (const char* json : {R"({"id": "501"})", R"({"id": 501.0})", R"({"payment_terms_days": 30.5})",
                             R"({"credit_limit": "5000"})", R"({"name": 5})", R"({"email": false})"}) {
        EXPECT_THROW(CustomerModel::fromJson(Json::parse(json)), Json::type_error) << json;
    }
}
