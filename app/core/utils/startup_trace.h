#pragma once

// Where the start-up spends its time, step by step, for whoever tunes it. Off
// unless asked for with QT_LOGGING_RULES="kestro.startup.debug=true"; each
// line gives the milliseconds since the first mark (App's entry) and since the
// mark before it.
namespace StartupTrace {

void mark(const char* step);

} // namespace StartupTrace
