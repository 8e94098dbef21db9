/*
 * Builds the JSON envelopes for successes and failures, and turns answers kept by key into JSON
 * and back. What toBooks writes, fromBooks must be able to read, so the "status" and "body" keys
 * have to change in both together.
 */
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
    // Status and body keep the defaults of ScriptedReply.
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

Json toBooks(const std::map<QString, dev_backend::ScriptedReply>& answers)
{
    Json books = Json::object();
    for (const auto& [key, answer] : answers) {
        // Headers and delays are not written, so an answer read back carries only its status and
        // body.
        books[key.toStdString()] = Json{{"status", answer.status}, {"body", answer.body}};
    }
    return books;
}

std::map<QString, dev_backend::ScriptedReply> fromBooks(const Json& answers)
{
    std::map<QString, dev_backend::ScriptedReply> read;
    // get_ref throws on anything but an object, so a null is not taken for an empty map.
    for (const auto& [key, answer] : answers.get_ref<const Json::object_t&>()) {
        read.emplace(QString::fromStdString(key),
                     dev_backend::ScriptedReply{.status = answer.at("status").get<int>(), .body = answer.at("body")});
    }
    return read;
}

} // namespace replies
