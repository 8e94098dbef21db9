#pragma once

#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace bench {

// Writes the median, 95th percentile and longest of `nanoseconds` (one sample a
// timed call) as the counters "median_<unit>", "p95_<unit>" and "max_<unit>",
// e.g. "median_ms", each name after `prefix`. Nothing is written when no call
// was timed. Yields the median in `unit`.
double reportSamples(benchmark::State& state, std::vector<qint64> nanoseconds, benchmark::TimeUnit unit,
                     const std::string& prefix = {});

} // namespace bench
