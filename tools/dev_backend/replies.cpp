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

} // namespace replies
