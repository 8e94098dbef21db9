/*
 * Pins down how an ApiException is made from an HttpFailure. One table of cases checks the status,
 * code, message and details, a second checks what the failure means for the caller, and single
 * tests cover unreadable replies, the retry delay and the printed text. Small helpers build the
 * failures, so each row shows only what matters to it.
 */
#include "core/api/api_exception.h"

#include "core/api/failure_messages.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

// Compared in full, so a change of wording in the mapping fails the rows that use these texts.
const QString refusedMessage = QStringLiteral("Could not reach server at the specified address.");
const QString serverMessage = QStringLiteral("An unexpected server error occurred.");

// One row of the mapping table: a failure and what is expected of it. An empty status means that
// no HTTP status was received, and empty details mean that none were found in the body.
struct MappingCase {
    const char* name;
    HttpFailure failure;
    std::optional<int> status;
    QString code;
    QString message;
    std::optional<Json> details;
};

// GoogleTest finds this overload through the argument's type and prints the row's name with a
// failure instead of the raw bytes of the struct.
void PrintTo(const MappingCase& mappingCase, std::ostream* out)
{
    *out << mappingCase.name;
}

// The body is JSON of any shape: nullptr becomes JSON null and stands for no body, while "" is an
// empty JSON string, which the table tests separately.
HttpFailure errorReply(int status, Json body)
{
    HttpFailure failure;
    failure.kind = HttpFailureKind::errorReply;
    failure.status = status;
    failure.body = std::move(body);
    return failure;
}

// The status is left unset, which is why the rows built with this helper expect std::nullopt.
HttpFailure noReply(HttpFailureKind kind)
{
    HttpFailure failure;
    failure.kind = kind;
    return failure;
}

// The server did answer, so there is a status, but its body could not be read.
HttpFailure unreadable(int status)
{
    HttpFailure failure;
    failure.kind = HttpFailureKind::unreadableReply;
    failure.status = status;
    return failure;
}

class ErrorMapping : public ::testing::TestWithParam<MappingCase> { };

TEST_P(ErrorMapping, GivesStatusCodeMessageAndDetails)
{
    const MappingCase& expected = GetParam();

    const ApiException error = ApiException::fromHttpError(expected.failure);

    EXPECT_EQ(error.status(), expected.status);
    EXPECT_EQ(error.code(), expected.code);
    EXPECT_EQ(error.message(), expected.message);
    // Both sides are optional, so missing details are not equal to details that hold a JSON null.
    EXPECT_EQ(error.details(), expected.details);
}

// The rows fix an order of precedence. A code is taken from "code", then "error_code", then the
// error object, and null is passed over: with code null, error_code DUPLICATE and a nested NESTED,
// the result is DUPLICATE. Details come from "details" if that is an object, otherwise from
// "data". An object body without a code gives SERVER_ERROR, while a text, array or missing body
// gives NETWORK_ERROR. No name generator is passed, so GoogleTest numbers these tests and the
// names may hold commas and colons.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrorMapping,
    ::testing::Values(
        MappingCase{"connect time-out", noReply(HttpFailureKind::connectTimeout), std::nullopt, "TIMEOUT",
                    test::timeoutMessage, std::nullopt},
        MappingCase{"receive time-out", noReply(HttpFailureKind::receiveTimeout), std::nullopt, "TIMEOUT",
                    test::timeoutMessage, std::nullopt},
        MappingCase{"connection failed", noReply(HttpFailureKind::connectionFailed), std::nullopt, "CONNECTION_REFUSED",
                    refusedMessage, std::nullopt},
        MappingCase{"other transport failure", noReply(HttpFailureKind::otherTransport), std::nullopt, "NETWORK_ERROR",
                    test::networkMessage, std::nullopt},
        MappingCase{"server code, message and details",
                    errorReply(422,
                               {{"code", "INVALID_PIN"},
                                {"message", "Incorrect PIN."},
                                {"details", {{"attempts", 2}}},
                                {"data", {{"ignored", true}}}}),
                    422, "INVALID_PIN", "Incorrect PIN.", Json{{"attempts", 2}}},
        MappingCase{"error_code when there is no code",
                    errorReply(409, {{"code", nullptr}, {"error_code", "DUPLICATE"}, {"error", {{"code", "NESTED"}}}}),
                    409, "DUPLICATE", serverMessage, std::nullopt},
        MappingCase{"only an error object: its code and message, no details",
                    errorReply(500, {{"error", {{"code", "DB_DOWN"}, {"message", "Database unavailable"}}}}), 500,
                    "DB_DOWN", "Database unavailable", std::nullopt},
        MappingCase{"message and data object but no code",
                    errorReply(400, {{"message", "Bad cart"}, {"data", {{"line", 3}}}}), 400, "SERVER_ERROR",
                    "Bad cart", Json{{"line", 3}}},
        MappingCase{"details that are no object give way to data",
                    errorReply(400, {{"details", "text"}, {"data", {{"line", 3}}}}), 400, "SERVER_ERROR", serverMessage,
                    Json{{"line", 3}}},
        MappingCase{"an error that is no object is not looked into", errorReply(400, {{"error", "code"}}), 400,
                    "SERVER_ERROR", serverMessage, std::nullopt},
        MappingCase{"a numeric code becomes its decimal text", errorReply(400, {{"code", 42}}), 400, "42",
                    serverMessage, std::nullopt},
        MappingCase{"text body is the message", errorReply(502, "Bad gateway"), 502, "NETWORK_ERROR", "Bad gateway",
                    std::nullopt},
        MappingCase{"empty text body", errorReply(404, ""), 404, "NETWORK_ERROR", test::networkMessage, std::nullopt},
        MappingCase{"no body", errorReply(503, nullptr), 503, "NETWORK_ERROR", test::networkMessage, std::nullopt},
        MappingCase{"array body", errorReply(400, Json::array({1, 2})), 400, "NETWORK_ERROR", test::networkMessage,
                    std::nullopt},
        MappingCase{"body cut off midway keeps the status", unreadable(200), 200, "NETWORK_ERROR", test::networkMessage,
                    std::nullopt}));

// The two flags are kept apart because they differ for some statuses: 408, 409 and 429 are client
// errors but not refusals.
struct KindCase {
    const char* name;
    HttpFailure failure;
    ApiException::Kind kind;
    bool isRefusal;
    bool isClientError;
};

void PrintTo(const KindCase& kindCase, std::ostream* out)
{
    *out << kindCase.name;
}

class FailureKinds : public ::testing::TestWithParam<KindCase> { };

TEST_P(FailureKinds, SayWhatTheFailureMeansForTheWork)
{
    const KindCase& expected = GetParam();

    const ApiException error = ApiException::fromHttpError(expected.failure);

    EXPECT_EQ(error.kind(), expected.kind);
    EXPECT_EQ(error.isRefusal(), expected.isRefusal);
    EXPECT_EQ(error.isClientError(), expected.isClientError);
}

using Kind = ApiException::Kind;

// The rows cover the exceptions and the edge of the 4xx range: 408 and 429 are transient, 409 is a
// repeated key, and 400, 422 and 499 are refusals. When the body was cut off, an error status
// still decides, so 422 stays a refusal and 500 stays transient; only the 200 becomes unreadable.
INSTANTIATE_TEST_SUITE_P(
    Statuses, FailureKinds,
    ::testing::Values(KindCase{"no answer", noReply(HttpFailureKind::receiveTimeout), Kind::transient, false, false},
                      KindCase{"refused connection", noReply(HttpFailureKind::connectionFailed), Kind::transient, false,
                               false},
                      KindCase{"server error", errorReply(503, nullptr), Kind::transient, false, false},
                      KindCase{"request time-out", errorReply(408, nullptr), Kind::transient, false, true},
                      KindCase{"too many requests", errorReply(429, nullptr), Kind::transient, false, true},
                      KindCase{"repeated key", errorReply(409, nullptr), Kind::repeatedKey, false, true},
                      KindCase{"bad request", errorReply(400, nullptr), Kind::refusal, true, true},
                      KindCase{"unprocessable", errorReply(422, nullptr), Kind::refusal, true, true},
                      KindCase{"last client error", errorReply(499, nullptr), Kind::refusal, true, true},
                      KindCase{"refusal whose body was cut off", unreadable(422), Kind::refusal, true, true},
                      KindCase{"success whose body was cut off", unreadable(200), Kind::unreadable, false, false},
                      KindCase{"server error whose body was cut off", unreadable(500), Kind::transient, false, false}),
    [](const auto& testCase) {
        // GoogleTest accepts only letters, digits and underscores in a test name, so "request
        // time-out" becomes "request_time_out". The results must also be unique within the suite,
        // and a new row with other punctuation needs another replacement here.
        std::string name = testCase.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

TEST(ApiExceptionKind, AReplyWithoutWhatItMustCarryIsUnreadable)
{
    // No status is passed in, yet the exception reports 200: the request itself succeeded and only
    // the content was unusable.
    const ApiException error = ApiException::unreadableReply(QStringLiteral("The reply names no id."));

    EXPECT_EQ(error.kind(), Kind::unreadable);
    EXPECT_EQ(error.status(), 200);
    EXPECT_FALSE(error.isRefusal());
    EXPECT_EQ(error.message(), "The reply names no id.");
}

TEST(ApiExceptionKind, AnErrorReplyKeepsItsRetryAfter)
{
    HttpFailure busy = errorReply(429, Json{{"code", "TOO_MANY_REQUESTS"}});
    // The value stays text and is not turned into a number. The second check makes sure that a
    // reply without it gives an empty optional and not an empty string.
    busy.retryAfter = QStringLiteral("120");

    EXPECT_EQ(ApiException::fromHttpError(busy).retryAfter(), QStringLiteral("120"));
    EXPECT_EQ(ApiException::fromHttpError(errorReply(429, nullptr)).retryAfter(), std::nullopt);
}

TEST(ApiExceptionText, NamesCodeStatusAndMessage)
{
    EXPECT_EQ(ApiException("INVALID_COUPON", "Coupon expired", 422).toString(),
              "ApiException [INVALID_COUPON] (Status: 422): Coupon expired");
    // Without a status the text says "null" in its place, so its layout stays the same.
    const ApiException noStatus("TIMEOUT", test::timeoutMessage);
    EXPECT_EQ(noStatus.toString(), "ApiException [TIMEOUT] (Status: null): " + test::timeoutMessage);
    // Compares the characters and not the pointers. The temporary UTF-8 copy lives until the
    // comparison is done.
    EXPECT_STREQ(noStatus.what(), noStatus.toString().toUtf8().constData());
}

} // namespace
