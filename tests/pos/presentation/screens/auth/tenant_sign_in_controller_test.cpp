/*
 * Checks the tenant sign-in from the three typed texts to the login request and back to the
 * messages shown. signIn() trims and validates its input, and an input it refuses sets field
 * errors without sending a request. Accepted input becomes one POST /auth/login, with the tenant's
 * host in a header and the credentials in the body. A failure after that point lands in
 * errorMessage, apart from the field errors. The tests reuse one controller for several attempts,
 * so they also show that an attempt replaces the errors of the one before.
 */
#include "pos/presentation/screens/auth/tenant_sign_in_controller.h"

#include "core/config/app_env.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/session_fixture.h"
#include "support/await.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

namespace {

// The expected hosts are built from the configured domain, so the tests hold for whatever domain
// the build uses.
const QString domain = AppEnv::baseDomain();

class TenantSignInControllerTest : public test::SessionFixture {
protected:
    // The staff load the sign-in state starts with is over before a test begins,
    // so nothing of it is left running when the test ends.
    TenantSignInControllerTest()
    {
        // The controller member is initialised before this body runs, so it already exists while
        // the staff load is awaited. Clearing the log afterwards lets the tests take an empty log
        // to mean that nothing was sent.
        test::await(read(authProvider).loadStaff());
        _backend.clearRequests();
    }

    TenantSignInController controller{read(authProvider)};
};

} // namespace

// Whatever is refused is refused before anything is sent: the owner's password
// never leaves for a host off the built-in domain.
TEST_F(TenantSignInControllerTest, RefusedInputsShowTheirTextsAndSendNothing)
{
    using Errors = std::tuple<std::optional<QString>, std::optional<QString>, std::optional<QString>>;
    // Rows with one bad field expect none for the others. After the rows that fail on three
    // fields, this also proves that old errors do not linger.
    const std::optional<QString> none;
    const struct {
        const char* name;
        QString subdomain;
        QString login;
        QString password;
        Errors errors;
    } cases[] = {
        {"all empty",
         "",
         "",
         "",
         {TenantSignInController::emptySubdomainText, TenantSignInController::emptyLoginText,
          TenantSignInController::emptyPasswordText}},
        {"blanks only",
         "  ",
         " \t",
         "   ",
         {TenantSignInController::emptySubdomainText, TenantSignInController::emptyLoginText,
          TenantSignInController::emptyPasswordText}},
        {"a space inside the label",
         "karahi corner",
         "owner@karahicorner.test",
         "devpass123",
         {TenantSignInController::invalidSubdomainText, none, none}},
        {"a host on another domain",
         "karahicorner.evil.test",
         "owner@karahicorner.test",
         "devpass123",
         {TenantSignInController::invalidSubdomainText, none, none}},
        {"the domain's name glued to another label",
         "karahicorner.evil" + domain,
         "owner@karahicorner.test",
         "devpass123",
         {TenantSignInController::invalidSubdomainText, none, none}},
        {"a label longer than 63",
         QString(64, u'a'),
         "owner@karahicorner.test",
         "devpass123",
         {TenantSignInController::invalidSubdomainText, none, none}},
        {"a URL",
         "https://karahicorner." + domain,
         "owner@karahicorner.test",
         "devpass123",
         {TenantSignInController::invalidSubdomainText, none, none}},
        {"no password",
         "karahicorner",
         "owner@karahicorner.test",
         " ",
         {none, none, TenantSignInController::emptyPasswordText}},
    };
    // The glued row ends in the domain's text but has no dot before it, so comparing the ending
    // alone would let it through. The long label has 64 characters, one more than DNS allows. A
    // password of one blank counts as empty.
    for (const auto& testCase : cases) {
        EXPECT_FALSE(test::await(controller.signIn(testCase.subdomain, testCase.login, testCase.password)))
            << testCase.name;
        const TenantSignInState& state = controller.state();
        EXPECT_EQ(Errors(state.subdomainError, state.loginError, state.passwordError), testCase.errors)
            << testCase.name;
    }
    // Checked once after the loop, so it covers the requests of the whole table.
    EXPECT_TRUE(_backend.requests().isEmpty());
}

// A bare label gets the built-in domain appended, while a host that already ends in it is kept as
// it is; both rows give the same host. The blanks around the password are removed too, so "
// devpass123  " is sent as "devpass123".
TEST_F(TenantSignInControllerTest, TheTrimmedTextsGoOnceToTheTenantHost)
{
    const struct {
        const char* name;
        QString subdomain;
        QString host;
    } cases[] = {
        {"one label", "  karahicorner ", "karahicorner." + domain},
        {"a dotted host on the built-in domain", " karahicorner." + domain, "karahicorner." + domain},
    };
    for (const auto& testCase : cases) {
        // Without this the second row would count the first row's login as well.
        _backend.clearRequests();
        EXPECT_TRUE(test::await(controller.signIn(testCase.subdomain, "  owner@karahicorner.test ", " devpass123  ")))
            << testCase.name;

        const auto logins = _backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/auth/login"));
        ASSERT_EQ(logins.size(), 1) << testCase.name;
        const Json body = logins[0].json();
        EXPECT_EQ(body.at("login"), "owner@karahicorner.test") << testCase.name;
        EXPECT_EQ(body.at("password"), "devpass123") << testCase.name;
        EXPECT_EQ(logins[0].headers.value(QStringLiteral("x-tenant-host")), testCase.host) << testCase.name;
        EXPECT_EQ(controller.state().errorMessage, std::nullopt) << testCase.name;
    }
}

// Typing does not clear a text: only the next attempt does.
TEST_F(TenantSignInControllerTest, ErrorsChangeOnlyWithAnAttemptAndAFailureShowsInTheBox)
{
    // Leaves a field error behind on purpose, so that the next attempt has something to clear.
    test::await(controller.signIn("", "owner@karahicorner.test", "devpass123"));
    EXPECT_EQ(controller.state().subdomainError, TenantSignInController::emptySubdomainText);

    // The fields are valid this time, so the attempt gets past validation and fails on the wrong
    // password. The old field error must go, the general message must appear, and the form must be
    // usable again.
    EXPECT_FALSE(test::await(controller.signIn("karahicorner", "owner@karahicorner.test", "wrong")));

    EXPECT_EQ(controller.state().subdomainError, std::nullopt);
    ASSERT_TRUE(controller.state().errorMessage.has_value());
    EXPECT_FALSE(controller.state().isBusy);
}
