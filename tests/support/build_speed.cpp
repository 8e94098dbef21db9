#include "support/build_speed.h"

namespace test {

namespace {

// AddressSanitizer and UBSan make the register's programs 2 to 10 times
// slower, the most where they start up or allocate much.
#ifdef KESTRO_SANITIZED_BUILD
constexpr int slowdown = 5;
#else
constexpr int slowdown = 1;
#endif

} // namespace

std::chrono::milliseconds scaledForThisBuild(std::chrono::milliseconds duration)
{
    return duration * slowdown;
}

} // namespace test
