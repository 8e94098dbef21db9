#pragma once

#include <chrono>

namespace test {

// `duration` as long as this build needs it for the same real work: a build
// with AddressSanitizer and UBSan (scripts/test-sanitized) runs programs
// several times slower than a plain one. For waits on real processes, sockets
// and timers, and for the margins a measured time may be off by; never for a
// ManualClock, whose time does not pass on its own.
std::chrono::milliseconds scaledForThisBuild(std::chrono::milliseconds duration);

} // namespace test
