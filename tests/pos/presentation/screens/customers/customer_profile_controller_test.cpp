/*
 * Tests the controller behind the customer profile form: what it opens with, when it asks a
 * manager, what it sends and what it does to the ticket. The table-driven part types into a
 * controller, submits it, then compares the manager's recorded questions, the error and the
 * request that reached the fake back end. The ProfileEdit tests cover the opening values, the
 * customer attached to the cart and a refused save. Settings are handed over when a controller is
 * built, so a test has to put them in place before that.
 */
#include "pos/presentation/screens/customers/customer_profile_controller.h"

#include "pos/presentation/screens/customers/case_name_printer.h"
#include "pos/presentation/screens/customers/customers_fixture.h"
#include "pos/presentation/screens/customers/scripted_manager_authoriser.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/customer_notifier.h"
#include "pos/providers/pos_settings_notifier.h"
#include "pos/repositories/param_case_name.h"
#include "support/await.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

namespace {

using test::PrintTo;

using test::CustomersFixture;

// What the cashier enters. An empty optional leaves the field as the controller filled it, which
// differs from an empty string, which clears it.
struct Typed {
    std::optional<QString> name = std::nullopt;
    std::optional<QString> phone = std::nullopt;
    std::optional<QString> email = std::nullopt;
    std::optional<QString> limit = std::nullopt;
    std::optional<bool> houseCredit = std::nullopt;
};

// One submit, from the settings and the profile being edited to the question, the error and the
// request expected. No editing profile means that a new customer is created.
struct ProfileCase {
    const char* name;
    Json settings;
    std::optional<CustomerModel> editing;
    Typed typed;
    // The scripted manager's answer; none stands for a refusal in the cases where the manager is
    // asked.
    std::optional<QString> managerPin;
    std::optional<QString> managerDescription; // none: the manager is not asked
    std::optional<QString> error;
    Json sent; // null: nothing is sent
};

// A limit of 10,000 is what the edit cases measure a change against: typing 15,000 is a change,
// typing just a phone number is not.
CustomerModel imranWithLimit(double limit)
{
    CustomerModel customer = CustomersFixture::imran();
    customer.creditLimit = limit;
    return customer;
}

// The request is compared as a whole, so the absence of an email key here also asserts that a
// blank or missing email is left out. No case types payment terms, hence the fixed 30.
Json body(const char* name, const char* phone, bool tabEnabled, double limit)
{
    return Json{{"name", name},
                {"telephone", phone},
                {"tab_enabled", tabEnabled},
                {"credit_limit", limit},
                {"payment_terms_days", 30}};
}

// The table below stands outside the fixture class, where the fixture's own managerPin cannot be
// named without qualification.
const QString managerPin = QStringLiteral("482913");
// The spaces around the name are deliberate: the expected bodies hold it without them, which shows
// that it is trimmed.
const Typed newcomer{.name = QStringLiteral(" Usman Ali "), .phone = QStringLiteral("03451234567")};

// For a new customer with house credit on, no limit keeps the prefilled default, so 5,000 is sent
// after the manager agrees. An empty string, "nan" and "inf" all come out as 0, and a new customer
// with a limit of 0 needs no manager.
Typed newcomerWith(std::optional<QString> limit, bool houseCredit)
{
    Typed typed = newcomer;
    typed.limit = std::move(limit);
    typed.houseCredit = houseCredit;
    return typed;
}

class ProfileDecisions : public CustomersFixture, public ::testing::WithParamInterface<ProfileCase> {
protected:
    // Calls a setter just for the fields the case gives. An empty string still reaches its setter,
    // which is how a cleared limit is told apart from an untouched one.
    void type(CustomerProfileController& profile, const Typed& typed)
    {
        if (typed.name) {
            profile.setName(*typed.name);
        }
        if (typed.phone) {
            profile.setPhone(*typed.phone);
        }
        if (typed.email) {
            profile.setEmail(*typed.email);
        }
        if (typed.houseCredit) {
            profile.setHouseCredit(*typed.houseCredit);
        }
        if (typed.limit) {
            profile.setLimitText(*typed.limit);
        }
    }

    // Creating posts to the collection and editing puts to a single customer, so the wildcard
    // stands for the id in the path.
    QList<test::RecordedRequest> saves(bool isEditing)
    {
        return isEditing ? _backend.requestsTo(QStringLiteral("PUT"), QStringLiteral("/customers/*"))
                         : _backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/customers"));
    }
};

TEST_P(ProfileDecisions, AskTheManagerOnlyForANewOrChangedLimit)
{
    const ProfileCase& profileCase = GetParam();
    // Has to come before the controller is built, because the settings state is one of its
    // constructor arguments.
    applySettings(profileCase.settings);
    test::ScriptedManagerAuthoriser manager(profileCase.managerPin);
    CustomerProfileController profile(read(customerProvider), read(cartProvider), read(posSettingsProvider).state(),
                                      manager, profileCase.editing);
    type(profile, profileCase.typed);

    const std::optional<CustomerModel> saved = test::await(profile.submit());

    if (profileCase.managerDescription) {
        // Asserted, not merely expected, since the next check indexes the first question. It also
        // rules out asking twice for one submit.
        ASSERT_EQ(manager.questions().size(), 1);
        EXPECT_EQ(manager.questions()[0],
                  (test::ScriptedManagerAuthoriser::Question{*profileCase.managerDescription,
                                                             QStringLiteral("credit_limit_assign"), 0}));
    } else {
        EXPECT_TRUE(manager.questions().isEmpty());
    }
    EXPECT_EQ(profile.state().error, profileCase.error);
    const QList<test::RecordedRequest> sent = saves(profileCase.editing.has_value());
    // A case that sends nothing must also return no customer. Leaving here keeps the checks below
    // from indexing an empty list.
    if (profileCase.sent.is_null()) {
        EXPECT_TRUE(sent.isEmpty());
        EXPECT_FALSE(saved);
        return;
    }
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].json(), profileCase.sent);
    EXPECT_TRUE(saved);
    // The form has to be usable again once the save is done.
    EXPECT_FALSE(profile.state().isBusy);
}

const Json requirePin{{"tab_require_manager_pin_for_limit_change", true}};
// The default shows up in what is sent only with house credit on: with it off, the same settings
// lead to a limit of 0 and no question.
const Json defaultLimit5000{{"tab_require_manager_pin_for_limit_change", true}, {"tab_default_credit_limit", 5000}};

// For edits, the manager is asked when the limit differs from the stored one or house credit is
// switched on, even if the limit stays 0. "inf" reads as 0, so against 10,000 it is a change and
// is asked about. Switching house credit off sends 0 without a question. Where customer tabs are
// disabled, the typed 20,000 and the switch are both ignored, and the stored 10,000 and enabled
// tab are sent back unchanged. A missing name or phone, or a refusal, stops the submit before any
// request.
INSTANTIATE_TEST_SUITE_P(
    CustomerProfile, ProfileDecisions,
    ::testing::Values(
        ProfileCase{"createWithHouseCreditOff", defaultLimit5000, std::nullopt, newcomer, std::nullopt, std::nullopt,
                    std::nullopt, body("Usman Ali", "03451234567", false, 0)},
        ProfileCase{"createWithTheDefaultLimit", defaultLimit5000, std::nullopt, newcomerWith(std::nullopt, true),
                    managerPin, QStringLiteral("Assign Khata Credit Limit: Rs. 5,000.00"), std::nullopt,
                    body("Usman Ali", "03451234567", true, 5000)},
        ProfileCase{"createWithTheLimitCleared", defaultLimit5000, std::nullopt, newcomerWith(QString(), true),
                    std::nullopt, std::nullopt, std::nullopt, body("Usman Ali", "03451234567", true, 0)},
        ProfileCase{"createWithANonNumberLimit", defaultLimit5000, std::nullopt,
                    newcomerWith(QStringLiteral("nan"), true), std::nullopt, std::nullopt, std::nullopt,
                    body("Usman Ali", "03451234567", true, 0)},
        ProfileCase{"createWithAnInfiniteLimit", defaultLimit5000, std::nullopt,
                    newcomerWith(QStringLiteral("inf"), true), std::nullopt, std::nullopt, std::nullopt,
                    body("Usman Ali", "03451234567", true, 0)},
        ProfileCase{"createWithoutPinRule", Json{{"tab_require_manager_pin_for_limit_change", false}}, std::nullopt,
                    newcomerWith(QStringLiteral("8000"), true), std::nullopt, std::nullopt, std::nullopt,
                    body("Usman Ali", "03451234567", true, 8000)},
        ProfileCase{"createDenied", requirePin, std::nullopt, newcomerWith(QStringLiteral("8000"), true), std::nullopt,
                    QStringLiteral("Assign Khata Credit Limit: Rs. 8,000.00"),
                    QStringLiteral("Manager authorization denied."), Json()},
        ProfileCase{"createBlankName", requirePin, std::nullopt,
                    Typed{.name = QStringLiteral("   "), .phone = QString()}, std::nullopt, std::nullopt,
                    QStringLiteral("Name is required."), Json()},
        ProfileCase{"createMissingPhone", requirePin, std::nullopt,
                    Typed{.name = QStringLiteral("Usman Ali"), .phone = QString()}, std::nullopt, std::nullopt,
                    QStringLiteral("Phone number is required."), Json()},
        ProfileCase{"createBlankEmailLeftOut", requirePin, std::nullopt,
                    Typed{.name = QStringLiteral("Usman Ali"),
                          .phone = QStringLiteral("03451234567"),
                          .email = QStringLiteral("   ")},
                    std::nullopt, std::nullopt, std::nullopt, body("Usman Ali", "03451234567", false, 0)},
        ProfileCase{"editPhoneOnly", requirePin, imranWithLimit(10000), Typed{.phone = QStringLiteral("03007654321")},
                    std::nullopt, std::nullopt, std::nullopt, body("Imran Qureshi", "03007654321", true, 10000)},
        ProfileCase{"editRaisingTheLimitDenied", requirePin, imranWithLimit(10000),
                    Typed{.limit = QStringLiteral("15000")}, std::nullopt,
                    QStringLiteral("Update Khata Credit Limit: Rs. 15,000.00"),
                    QStringLiteral("Manager authorization denied."), Json()},
        ProfileCase{"editSwitchingHouseCreditOn", requirePin, CustomersFixture::ayesha(), Typed{.houseCredit = true},
                    managerPin, QStringLiteral("Update Khata Credit Limit: Rs. 0.00"), std::nullopt,
                    Json{{"name", "Ayesha Malik"},
                         {"telephone", "03214567890"},
                         {"email", "ayesha@example.com"},
                         {"tab_enabled", true},
                         {"credit_limit", 0.0},
                         {"payment_terms_days", 30}}},
        ProfileCase{"editSwitchingHouseCreditOff", requirePin, imranWithLimit(10000), Typed{.houseCredit = false},
                    std::nullopt, std::nullopt, std::nullopt, body("Imran Qureshi", "03001234567", false, 0)},
        ProfileCase{"editWithANonNumberLimitIsAChange", requirePin, imranWithLimit(10000),
                    Typed{.limit = QStringLiteral("inf")}, managerPin,
                    QStringLiteral("Update Khata Credit Limit: Rs. 0.00"), std::nullopt,
                    body("Imran Qureshi", "03001234567", true, 0)},
        ProfileCase{"editWithHouseCreditOffHere",
                    Json{{"enable_customer_tabs", false}, {"tab_require_manager_pin_for_limit_change", true}},
                    imranWithLimit(10000), Typed{.limit = QStringLiteral("20000"), .houseCredit = false}, std::nullopt,
                    std::nullopt, std::nullopt, body("Imran Qureshi", "03001234567", true, 10000)}),
    test::paramCaseName<ProfileCase>);

class ProfileEdit : public CustomersFixture { };

TEST_F(ProfileEdit, OpensWithTheDefaultLimitOrTheStoredProfile)
{
    test::ScriptedManagerAuthoriser manager;
    PosSettingsModel settings;
    // The fraction is there to show rounding: a default of 2500.5 opens as 2501, while a stored
    // limit of 7500.25 keeps its decimals below.
    settings.tabDefaultCreditLimit = 2500.5;
    const CustomerProfileController quick(read(customerProvider), read(cartProvider), settings, manager, std::nullopt);
    EXPECT_EQ(quick.state().limitText, QStringLiteral("2501"));
    // A default limit alone does not switch house credit on for a new customer; for an edit the
    // switch follows the stored tab.
    EXPECT_FALSE(quick.state().isHouseCreditOn);

    CustomerModel fractional = imran();
    fractional.creditLimit = 7500.25;
    const CustomerProfileController edit(read(customerProvider), read(cartProvider), settings, manager, fractional);
    EXPECT_EQ(edit.state().limitText, QStringLiteral("7500.25"));
    EXPECT_EQ(edit.state().name, QStringLiteral("Imran Qureshi"));
    EXPECT_TRUE(edit.state().isHouseCreditOn);
}

TEST_F(ProfileEdit, ReattachesOnlyTheTicketsOwnCustomer)
{
    test::ScriptedManagerAuthoriser manager;
    // The ticket holds customer 501, so the first save, of customer 502, must leave it alone and
    // the second must replace it.
    read(cartProvider).attachCustomer(imran().toJson());
    const PosSettingsModel settings = read(posSettingsProvider).state();

    CustomerProfileController other(read(customerProvider), read(cartProvider), settings, manager, ayesha());
    other.setName(QStringLiteral("Ayesha Khan"));
    // The save itself has to succeed, or the unchanged ticket checked next would prove nothing.
    ASSERT_TRUE(test::await(other.submit()));
    EXPECT_EQ(read(cartProvider).state().customer->at("name"), "Imran Qureshi");

    CustomerProfileController own(read(customerProvider), read(cartProvider), settings, manager, imran());
    own.setName(QStringLiteral("Imran Q. Qureshi"));
    own.setPhone(QStringLiteral("03007654321"));
    ASSERT_TRUE(test::await(own.submit()));
    // The cart keeps its customer as JSON, so without reattaching, the ticket would still show the
    // old name and phone.
    EXPECT_EQ(read(cartProvider).state().customer->at("name"), "Imran Q. Qureshi");
    EXPECT_EQ(read(cartProvider).state().customer->at("telephone"), "03007654321");
}

TEST_F(ProfileEdit, ARefusedSaveShowsTheBackEndsMessageAndStaysOpen)
{
    // The reply is set before the submit that meets it. No field is changed, and the PUT goes out
    // all the same.
    _backend.setReply(QStringLiteral("PUT"), QStringLiteral("/customers/*"),
                      replyWith(422, {{"success", false}, {"message", "Telephone already registered."}}));
    test::ScriptedManagerAuthoriser manager;
    CustomerProfileController edit(read(customerProvider), read(cartProvider), read(posSettingsProvider).state(),
                                   manager, imran());
    // A refused save yields no customer, and the back end's wording becomes the error as it
    // stands. Clearing isBusy lets the cashier correct the form and submit again.
    EXPECT_FALSE(test::await(edit.submit()));
    EXPECT_EQ(edit.state().error, QStringLiteral("Telephone already registered."));
    EXPECT_FALSE(edit.state().isBusy);
}

} // namespace
