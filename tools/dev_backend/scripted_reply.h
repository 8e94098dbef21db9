#pragma once

#include "core/utils/json.h"

#include <QByteArray>
#include <QList>

#include <optional>
#include <utility>

namespace dev_backend {

// What the back end answers to one request, faults included.
struct ScriptedReply {
    int status = 200;
    Json body = Json::object();                       // sent as application/json unless rawBody is set
    std::optional<QByteArray> rawBody = std::nullopt; // sent as is (malformed bodies)
    QByteArray contentType = "application/json";
    int delayMs = 0;             // wait this long before answering (past a receive time-out)
    bool dropConnection = false; // close the socket without answering
    bool cutOffBody = false;     // announce the full Content-Length, send half, then close
    bool isHeld = false;         // answered only when the test releases held replies
    // Further header fields ("Retry-After", "Location").
    QList<std::pair<QByteArray, QByteArray>> headers = {};
    // The seed routes still do the work at once; their answer is what is sent,
    // after `delayMs` and with `headers`: a late answer.
    bool isLateAnswer = false;
};

} // namespace dev_backend
