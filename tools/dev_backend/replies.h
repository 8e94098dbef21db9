#pragma once

#include "core/utils/json.h"
#include "dev_backend/scripted_reply.h"

#include <QByteArray>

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

} // namespace replies
