#include "support/sample_report.h"

#include <algorithm>
#include <string>

namespace bench {

void reportSamples(benchmark::State& state, std::vector<qint64> nanoseconds, benchmark::TimeUnit unit)
{
    if (nanoseconds.empty()) {
        return;
    }
    std::sort(nanoseconds.begin(), nanoseconds.end());
    const double perNanosecond = benchmark::GetTimeUnitMultiplier(unit) / 1e9;
    const std::string suffix = std::string("_") + benchmark::GetTimeUnitString(unit);
    state.counters["median" + suffix] = static_cast<double>(nanoseconds[nanoseconds.size() / 2]) * perNanosecond;
    state.counters["p95" + suffix] = static_cast<double>(nanoseconds[nanoseconds.size() * 95 / 100]) * perNanosecond;
    state.counters["max" + suffix] = static_cast<double>(nanoseconds.back()) * perNanosecond;
}

} // namespace bench
