#pragma once

#include "core/utils/json.h"
#include "dev_backend/scripted_reply.h"

// The back end's reply shapes: a success wraps its payload in `data`, a failure
// carries the code and message the register shows.
namespace replies {

dev_backend::ScriptedReply success(Json data, int status = 200);
dev_backend::ScriptedReply failure(int status, const char* code, const char* message);

} // namespace replies
