/*
 * Condenses raw timings into three counters by sorting its own copy and picking by position.
 */
#include "support/sample_report.h"

#include <algorithm>
#include <string>

namespace bench {

double reportSamples(benchmark::State& state, std::vector<qint64> nanoseconds, benchmark::TimeUnit unit,
                     const std::string& prefix)
{
    if (nanoseconds.empty()) {
        return 0;
    }
    std::sort(nanoseconds.begin(), nanoseconds.end());
    // For milliseconds this is 1e3 / 1e9, so 2,500,000 ns becomes 2.5.
    const double perNanosecond = benchmark::GetTimeUnitMultiplier(unit) / 1e9;
    const std::string suffix = std::string("_") + benchmark::GetTimeUnitString(unit);
    // An even count takes the upper middle: 60 samples use index 30, and index 57 for p95.
    const double median = static_cast<double>(nanoseconds[nanoseconds.size() / 2]) * perNanosecond;
    state.counters[prefix + "median" + suffix] = median;
    state.counters[prefix + "p95" + suffix] =
        static_cast<double>(nanoseconds[nanoseconds.size() * 95 / 100]) * perNanosecond;
    state.counters[prefix + "max" + suffix] = static_cast<double>(nanoseconds.back()) * perNanosecond;
    return median;
}

} // namespace bench
