#pragma once

#include "core/utils/json.h"
#include "dev_backend/scripted_reply.h"

#include <QByteArray>
#include <QString>

#include <map>

// The back end's reply shapes: a success wraps its payload in `data`, a failure
// carries the code and message the register shows.
namespace replies {

dev_backend::ScriptedReply success(Json data, int status = 200);
dev_backend::ScriptedReply failure(int status, const char* code, const char* message);
// The back end does the work now and answers after `delayMs`.
dev_backend::ScriptedReply late(int delayMs);
// 429 for a back end that takes no more requests for now; `retryAfter` is the
// "Retry-After" header, none when empty.
dev_backend::ScriptedReply tooManyRequests(const QByteArray& retryAfter = {});

// First answers kept by key, as the back end's books hold them (each answer's
// status and body), and read back; reading throws the JSON library's error
// on anything else.
Json toBooks(const std::map<QString, dev_backend::ScriptedReply>& answers);
std::map<QString, dev_backend::ScriptedReply> fromBooks(const Json& answers);

} // namespace replies
