/*
 * Both counts consult the environment at each call.
 */
#include "support/run_length.h"

#include <QtGlobal>

namespace bench {

static bool isShortRun()
{
    // Unset or non-numeric text reads as 0, a full run.
    return qEnvironmentVariableIntValue("KESTRO_BENCHMARK_SHORT_RUN") == 1;
}

int iterations(int full)
{
    return isShortRun() ? 1 : full;
}

int repetitions(int full)
{
    return isShortRun() ? 1 : full;
}

} // namespace bench
