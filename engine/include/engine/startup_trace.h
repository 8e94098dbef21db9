#pragma once

// Where the start-up spends its time, step by step, for whoever tunes it: the
// program, the engine and App mark their steps on one clock, so it lives here,
// in the layer they share. Off unless asked for with
// QT_LOGGING_RULES="kestro.startup.debug=true"; each line gives the
// milliseconds since the first mark (the program's main) and since the mark
// before it.
namespace StartupTrace {

void mark(const char* step);

} // namespace StartupTrace
