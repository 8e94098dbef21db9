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
    std::optional<int> status; // the reply's status, once one was read
    Json body;                 // an error reply's body: object, array, text, or null for none
};

// The error of every back-end call.
class ApiException : public std::exception {
public:
    ApiException(QString code, QString message, std::optional<int> status = std::nullopt,
                 std::optional<Json> details = std::nullopt);

    // Never throws for any failure it is given.
    static ApiException fromHttpError(const HttpFailure& failure);

    std::optional<int> status() const;
    QString code() const;
    QString message() const;
    const std::optional<Json>& details() const;

    // "ApiException [<code>] (Status: <status or null>): <message>"
    QString toString() const;
    const char* what() const noexcept override;

private:
    std::optional<int> _status;
    QString _code;
    QString _message;
    std::optional<Json> _details;
    QByteArray _what;
};
