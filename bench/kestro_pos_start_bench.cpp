// Kestro_POS started as a user starts it, offscreen, on a terminal paired in
// an earlier run, until the PIN pad's first frame is drawn: the program loaded,
// App loaded, the plug-ins registered, the preferences and the credential store
// read, the database opened and the root shown. The build is not timed. The
// back end is the development one on loopback, each run in a fresh folder.
// The tokens live in the session's Secret Service: run it inside
// `dbus-run-session -- scripts/with-unlocked-keyring <folder> ...`.
#include "support/await.h"
#include "support/kestro_pos_process.h"
#include "support/sample_report.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

const QString programPath = QStringLiteral(KESTRO_LOOPBACK_PROGRAM_PATH);
const QString pinPadDrawn = QStringLiteral("[PinPadScreen]: first frame drawn");

void BM_ProgramColdStartToPinPad(benchmark::State& state)
{
    if (!test::hasSecretService()) {
        state.SkipWithError("no Secret Service on the session bus to keep the pairing in");
        return;
    }
    const test::DevBackendProcess backend(QStringLiteral(DEV_BACKEND_PATH));
    std::vector<qint64> samples;
    for (auto _ : state) {
        state.PauseTiming();
        const test::ProgramFolder folder;
        test::await(folder.pairWithSeedTerminal(backend.apiBaseUrl()));
        state.ResumeTiming();

        test::ProgramRun program(programPath, folder);
        if (!program.waitFor(pinPadDrawn)) {
            state.SkipWithError("the PIN pad was not drawn");
            return;
        }
        state.SetIterationTime(static_cast<double>(program.markerSeenNs()) / 1e9);
        samples.push_back(program.markerSeenNs());

        state.PauseTiming();
        program.finish();
        state.ResumeTiming();
    }
    bench::reportSamples(state, std::move(samples), benchmark::kMillisecond);
}
BENCHMARK(BM_ProgramColdStartToPinPad)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
