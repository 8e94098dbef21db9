#pragma once

#include "core/utils/json.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>

// How a call through the HTTP client failed, as far as the client could tell.
enum class HttpFailureKind {
    connectTimeout,   // no connection within the connect time-out
    receiveTimeout,   // no reply within the receive time-out once the request was sent
    connectionFailed, // refused, host name not resolved, no route
    otherTransport,   // any other failure before a reply: TLS, cancelled, connection dropped
    errorReply,       // a complete reply with a status outside 200 to 299
    unreadableReply,  // a reply whose body could not be read to its end or decoded
};

struct HttpFailure {
    HttpFailureKind kind = HttpFailureKind::otherTransport;
    std::optional<int> status;                        // the reply's status, once one was read
    Json body;                                        // an error reply's body: object, array, text, or null for none
    std::optional<QString> retryAfter = std::nullopt; // an error reply's "Retry-After" header
};

// The error of every back-end call.
class ApiException : public std::exception {
public:
    // What a failure means for the work that was sent; callers decide on this,
    // never on status ranges of their own.
    enum class Kind {
        // No answer, a 5xx, or 408 / 429 (the back end asks to be tried again
        // later): the work may still go through, so it is kept and retried.
        transient,
        // Any other 4xx: the back end looked at the request and said no.
        refusal,
        // 409, the answer to a repeated idempotency key: the back end has
        // already done what the key stands for.
        repeatedKey,
        // A reply came but cannot be used: a body that does not decode, or a
        // success that lacks what it must carry (a create without its id).
        unreadable,
    };

    // The kind follows from the status: none, 5xx, 408 and 429 are transient,
    // 409 a repeated key, other 4xx refusals, anything else unreadable.
    ApiException(QString code, QString message, std::optional<int> status = std::nullopt,
                 std::optional<Json> details = std::nullopt);

    // Never throws for any failure it is given.
    static ApiException fromHttpError(const HttpFailure& failure);
    // A reply with status `status` that the caller cannot use; `what` says why.
    static ApiException unreadableReply(const QString& what, std::optional<int> status = 200);

    std::optional<int> status() const;
    QString code() const;
    QString message() const;
    const std::optional<Json>& details() const;
    // The reply's "Retry-After" header (seconds or an HTTP date), when it had one.
    const std::optional<QString>& retryAfter() const;

    Kind kind() const;
    // The back end answered 400 to 499, whatever the kind. Sign-in and the
    // manager PIN check count every such answer as a refusal.
    bool isClientError() const;
    // kind() is refusal: 4xx other than 408, 409 and 429. What was written for
    // the request is taken back; it is never retried.
    bool isRefusal() const;
    // kind() is transient: the work may still go through and is kept to be
    // tried again.
    bool isTransient() const;
    // The back end's answer stands: any 4xx but the transient 408 and 429. For
    // a request no earlier attempt sent, a 409 is a conflict, not work done.
    bool isVerdict() const;

    // "ApiException [<code>] (Status: <status or null>): <message>"
    QString toString() const;
    const char* what() const noexcept override;

private:
    std::optional<int> _status;
    QString _code;
    QString _message;
    std::optional<Json> _details;
    std::optional<QString> _retryAfter;
    Kind _kind;
    QByteArray _what;
};
