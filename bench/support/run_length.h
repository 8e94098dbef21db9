#pragma once

// How many calls a benchmark times: its full count, or one call and one
// repetition in a short run (KESTRO_BENCHMARK_SHORT_RUN=1, which
// scripts/test sets), which only shows that every benchmark still runs to
// its end.
namespace bench {

int iterations(int full);
int repetitions(int full);

} // namespace bench
