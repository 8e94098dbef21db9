#include "dev_backend/replies.h"

namespace replies {

dev_backend::ScriptedReply success(Json data, int status)
{
    return {.status = status, .body = Json{{"success", true}, {"data", std::move(data)}}};
}

dev_backend::ScriptedReply failure(int status, const char* code, const char* message)
{
    return {.status = status, .body = Json{{"success", false}, {"code", code}, {"message", message}}};
}

dev_backend::ScriptedReply late(int delayMs)
{
    return {.delayMs = delayMs, .isLateAnswer = true};
}

dev_backend::ScriptedReply tooManyRequests(const QByteArray& retryAfter)
{
    dev_backend::ScriptedReply reply = failure(429, "TOO_MANY_REQUESTS", "Too many requests. Try again later.");
    if (!retryAfter.isEmpty()) {
        reply.headers.append({"Retry-After", retryAfter});
    }
    return reply;
}

} // namespace replies
