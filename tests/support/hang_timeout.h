#pragma once

#include <chrono>

namespace test {

// How long a test waits for something that comes whenever nothing is wrong:
// far beyond any honest wait of the suite, even on a machine loaded many
// times over, so that only a fault (what never comes) runs it out. A wait on
// an event ends as the event comes, so a long limit costs a passing test
// nothing, while a limit near the usual time fails runs on a busy machine.
// Not for waits that are meant to run out (proving that nothing happens).
inline constexpr std::chrono::milliseconds hangTimeout{std::chrono::seconds(60)};
// The same, for Qt's blocking waits that take their milliseconds as an int.
inline constexpr int hangTimeoutMs = static_cast<int>(hangTimeout.count());

} // namespace test
