/*
 * Turns the ways a back-end call can fail into one ApiException. fromHttpError picks the code and
 * message from the kind of failure; for an error reply it digs them out of the body first, with
 * fixed texts to fall back on. The constructor then derives the exception's kind from the status
 * alone, and the predicates answer from that kind, the status or both. Only unreadableReply sets
 * the kind by hand.
 */
#include "core/api/api_exception.h"

namespace {

constexpr int requestTimeout = 408;
constexpr int repeatedKey = 409;
constexpr int tooManyRequests = 429;

const QString networkMessage =
    QStringLiteral("Unable to connect to the POS server. Please check your network connection.");

// A server value as text: strings as they are, anything else as its JSON text
// (the number 42 becomes "42"). Null counts as absent.
std::optional<QString> textOf(const Json& value)
{
    if (value.is_null()) {
        return std::nullopt;
    }
    if (value.is_string()) {
        return QString::fromStdString(value.get<std::string>());
    }
    // Replaces bytes that are not valid UTF-8; the default handler would throw here, while an
    // error is being built.
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// Refers to the object without copying it, so a list of fields must not outlive the JSON it looks
// into.
struct Field {
    const Json& object;
    const char* key;
};

// The first of the fields that is present, as text.
std::optional<QString> firstText(std::initializer_list<Field> fields)
{
    for (const Field& field : fields) {
        const auto found = field.object.find(field.key);
        if (found != field.object.end()) {
            // A null field is passed over like a missing one: {"code": null, "error_code": "X"}
            // yields "X". An empty string does count as present and ends the search.
            if (auto text = textOf(*found)) {
                return text;
            }
        }
    }
    return std::nullopt;
}

std::optional<Json> objectAt(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found != object.end() && found->is_object()) {
        return *found;
    }
    return std::nullopt;
}

// The body's own fields win over those nested under "error". {"error": {"code": "E1", "message":
// "No"}} gives E1 and "No", while an "error" that is plain text is ignored. Details are taken from
// "details", or from "data" when the former is not an object.
ApiException fromErrorObject(const Json& body, std::optional<int> status)
{
    const Json nested = objectAt(body, "error").value_or(Json::object());
    const QString code =
        firstText({{body, "code"}, {body, "error_code"}, {nested, "code"}}).value_or(QStringLiteral("SERVER_ERROR"));
    const QString message = firstText({{body, "message"}, {nested, "message"}})
                                .value_or(QStringLiteral("An unexpected server error occurred."));
    auto details = objectAt(body, "details");
    if (!details.has_value()) {
        details = objectAt(body, "data");
    }
    return ApiException(code, message, status, std::move(details));
}

ApiException fromErrorReply(const HttpFailure& failure)
{
    if (failure.body.is_object()) {
        return fromErrorObject(failure.body, failure.status);
    }
    // A reply that is not JSON serves as the message itself, unless it is empty. The code says
    // NETWORK_ERROR, but the kind still follows the status: a 404 with plain text is a refusal.
    if (failure.body.is_string()) {
        const QString text = QString::fromStdString(failure.body.get<std::string>());
        return ApiException(QStringLiteral("NETWORK_ERROR"), text.isEmpty() ? networkMessage : text, failure.status);
    }
    return ApiException(QStringLiteral("NETWORK_ERROR"), networkMessage, failure.status);
}

// The order matters: 408, 429 and 409 lie within the 4xx range and must be picked out before the
// refusal test. What falls through, such as 200 or 302, is unreadable.
ApiException::Kind kindOf(std::optional<int> status)
{
    if (!status || *status >= 500 || *status == requestTimeout || *status == tooManyRequests) {
        return ApiException::Kind::transient;
    }
    if (*status == repeatedKey) {
        return ApiException::Kind::repeatedKey;
    }
    if (*status >= 400 && *status <= 499) {
        return ApiException::Kind::refusal;
    }
    return ApiException::Kind::unreadable;
}

} // namespace

// Members are initialised in the order the class declares them, and _what must stay last:
// toString() reads the status, code and message. By then the parameters have been moved from, but
// the members hold their values.
ApiException::ApiException(QString code, QString message, std::optional<int> status, std::optional<Json> details)
    : _status(status)
    , _code(std::move(code))
    , _message(std::move(message))
    , _details(std::move(details))
    , _kind(kindOf(status))
    , _what(toString().toUtf8())
{
}

ApiException ApiException::unreadableReply(const QString& what, std::optional<int> status)
{
    ApiException error(QStringLiteral("NETWORK_ERROR"), what, status);
    // Overrides the derived kind, which would be transient for a missing status or a 5xx. The text
    // in _what does not mention the kind, so it stays right.
    error._kind = Kind::unreadable;
    return error;
}

ApiException ApiException::fromHttpError(const HttpFailure& failure)
{
    switch (failure.kind) {
    case HttpFailureKind::connectTimeout:
    case HttpFailureKind::receiveTimeout:
        // No status is passed, which makes time-outs and failed connections transient.
        return ApiException(QStringLiteral("TIMEOUT"),
                            QStringLiteral("The server request timed out. Please check server responsiveness."));
    case HttpFailureKind::connectionFailed:
        return ApiException(QStringLiteral("CONNECTION_REFUSED"),
                            QStringLiteral("Could not reach server at the specified address."));
    case HttpFailureKind::otherTransport:
        return ApiException(QStringLiteral("NETWORK_ERROR"), networkMessage);
    case HttpFailureKind::errorReply: {
        ApiException error = fromErrorReply(failure);
        error._retryAfter = failure.retryAfter;
        return error;
    }
    case HttpFailureKind::unreadableReply:
        // The status was read before the body failed; nothing else was.
        return ApiException(QStringLiteral("NETWORK_ERROR"), networkMessage, failure.status);
    }
    // Reached only with a value outside the enumerators, since each case above returns.
    return ApiException(QStringLiteral("NETWORK_ERROR"), networkMessage);
}

std::optional<int> ApiException::status() const
{
    return _status;
}

QString ApiException::code() const
{
    return _code;
}

QString ApiException::message() const
{
    return _message;
}

const std::optional<Json>& ApiException::details() const
{
    return _details;
}

const std::optional<QString>& ApiException::retryAfter() const
{
    return _retryAfter;
}

ApiException::Kind ApiException::kind() const
{
    return _kind;
}

bool ApiException::isClientError() const
{
    return _status && *_status >= 400 && *_status <= 499;
}

bool ApiException::isRefusal() const
{
    return _kind == Kind::refusal;
}

bool ApiException::isTransient() const
{
    return _kind == Kind::transient;
}

// Differs from isRefusal() at 409, which counts here: 404 and 409 are verdicts, 408 and 429 are
// not.
bool ApiException::isVerdict() const
{
    return isClientError() && !isTransient();
}

QString ApiException::toString() const
{
    const QString status = _status.has_value() ? QString::number(*_status) : QStringLiteral("null");
    return QStringLiteral("ApiException [%1] (Status: %2): %3").arg(_code, status, _message);
}

const char* ApiException::what() const noexcept
{
    // The text was built in the constructor, so nothing is formatted here; the pointer is good
    // only as long as this exception lives.
    return _what.constData();
}
