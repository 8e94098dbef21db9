// Kestro_POS started as a user starts it, offscreen, each run in a fresh
// folder: on a terminal paired in an earlier run until the PIN pad's first
// frame is drawn (the program loaded, App loaded, the plug-ins registered, the
// preferences and the credential store read, the database opened and the root
// shown) and to its resident memory 3 s after the start; and, beside a bare Qt
// Widgets window started in turn, until the first screen's first frame and to
// its resident memory 3 s after the start; and the same window after the two
// token reads the register makes before its first screen, the credential
// store's own share. The build is not timed. The back
// end is the development one on loopback. The tokens live in the session's
// Secret Service: run it inside
// `dbus-run-session -- scripts/with-unlocked-keyring <folder> ...`.
#include "support/await.h"
#include "support/kestro_pos_process.h"
#include "support/run_length.h"
#include "support/sample_report.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

const QString programPath = QStringLiteral(KESTRO_LOOPBACK_PROGRAM_PATH);
const QString bareWindowPath = QStringLiteral(BARE_WINDOW_PATH);
const QString bareWindowReadingTokensPath = QStringLiteral(BARE_WINDOW_READING_TOKENS_PATH);
const QString pinPadDrawn = QStringLiteral("[PinPadScreen]: first frame drawn");
const QString firstScreenDrawn = QStringLiteral("[KestroPosApp]: first frame drawn");
const QString bareWindowDrawn = QStringLiteral("[BareWindow]: first frame drawn");
constexpr qint64 residentAfterMs = 3000;

// The resident set of a running process, from the kernel's status file.
std::optional<qint64> residentKilobytes(qint64 processId)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(processId));
    if (!status.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return std::nullopt;
}

// The resident memory of `run`, read `residentAfterMs` after its start.
std::optional<qint64> residentAfterStart(const test::ProgramRun& run, const QElapsedTimer& sinceStart)
{
    QThread::msleep(static_cast<unsigned long>(std::max<qint64>(0, residentAfterMs - sinceStart.elapsed())));
    return residentKilobytes(run.processId());
}

// The median of `kilobytes`, in megabytes, as the counter `name`.
void reportResident(benchmark::State& state, const std::vector<qint64>& kilobytes, const std::string& name)
{
    std::vector<qint64> sorted = kilobytes;
    std::sort(sorted.begin(), sorted.end());
    state.counters[name] = sorted.empty() ? 0 : static_cast<double>(sorted.at(sorted.size() / 2)) / 1024;
}

void BM_ProgramColdStartToPinPad(benchmark::State& state)
{
    if (!test::hasSecretService()) {
        state.SkipWithError("no Secret Service on the session bus to keep the pairing in");
        return;
    }
    const test::DevBackendProcess backend(QStringLiteral(DEV_BACKEND_PATH));
    std::vector<qint64> samples;
    std::vector<qint64> resident;
    for (auto _ : state) {
        state.PauseTiming();
        const test::ProgramFolder folder;
        test::await(folder.pairWithSeedTerminal(backend.apiBaseUrl()));
        state.ResumeTiming();

        QElapsedTimer sinceStart;
        sinceStart.start();
        test::ProgramRun program(programPath, folder);
        if (!program.waitFor(pinPadDrawn)) {
            state.SkipWithError("the PIN pad was not drawn");
            return;
        }
        state.SetIterationTime(static_cast<double>(program.markerSeenNs()) / 1e9);
        samples.push_back(program.markerSeenNs());

        state.PauseTiming();
        const std::optional<qint64> residentKb = residentAfterStart(program, sinceStart);
        program.finish();
        if (!residentKb) {
            state.SkipWithError("the resident memory could not be read");
            return;
        }
        resident.push_back(*residentKb);
        state.ResumeTiming();
    }
    reportResident(state, resident, "resident_mb");
    bench::reportSamples(state, std::move(samples), benchmark::kMillisecond);
}
BENCHMARK(BM_ProgramColdStartToPinPad)
    ->Iterations(bench::iterations(15))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// One start of `program` in a fresh folder: the time to its first frame, and
// its resident memory `residentAfterMs` after the start.
struct StartSample {
    qint64 firstFrameNs = 0;
    qint64 residentKb = 0;
};

std::optional<StartSample> startOnce(const QString& program, const QString& marker)
{
    const test::ProgramFolder folder;
    QElapsedTimer sinceStart;
    sinceStart.start();
    test::ProgramRun run(program, folder);
    if (!run.waitFor(marker)) {
        return std::nullopt;
    }
    const std::optional<qint64> resident = residentAfterStart(run, sinceStart);
    run.finish();
    if (!resident) {
        return std::nullopt;
    }
    return StartSample{run.markerSeenNs(), *resident};
}

// An unpaired terminal (the pairing screen comes first), a bare window and a
// bare window that first reads the two tokens, started in turn so that all see
// the host alike: medians of the first frame ("median_ms", "bare_median_ms",
// "frame_ratio"; "store_median_ms" and "frame_ratio_over_store", the floor
// with the store's reads) and of the resident memory 3 s after the start
// ("resident_mb", "bare_resident_mb", "resident_ratio").
void BM_FirstFrameBesideBareWindow(benchmark::State& state)
{
    if (!test::hasSecretService()) {
        state.SkipWithError("no Secret Service on the session bus to keep the pairing in");
        return;
    }
    std::vector<qint64> frames;
    std::vector<qint64> bareFrames;
    std::vector<qint64> storeFrames;
    std::vector<qint64> resident;
    std::vector<qint64> bareResident;
    for (auto _ : state) {
        const auto program = startOnce(programPath, firstScreenDrawn);
        const auto bare = startOnce(bareWindowPath, bareWindowDrawn);
        const auto withStore = startOnce(bareWindowReadingTokensPath, bareWindowDrawn);
        if (!program || !bare || !withStore) {
            state.SkipWithError("a first frame was not drawn");
            return;
        }
        state.SetIterationTime(static_cast<double>(program->firstFrameNs) / 1e9);
        frames.push_back(program->firstFrameNs);
        bareFrames.push_back(bare->firstFrameNs);
        storeFrames.push_back(withStore->firstFrameNs);
        resident.push_back(program->residentKb);
        bareResident.push_back(bare->residentKb);
    }
    reportResident(state, resident, "resident_mb");
    reportResident(state, bareResident, "bare_resident_mb");
    state.counters["resident_ratio"] = state.counters["resident_mb"] / state.counters["bare_resident_mb"];
    const double frame = bench::reportSamples(state, std::move(frames), benchmark::kMillisecond);
    const double bareFrame = bench::reportSamples(state, std::move(bareFrames), benchmark::kMillisecond, "bare_");
    state.counters["frame_ratio"] = bareFrame > 0 ? frame / bareFrame : 0;
    const double storeFrame = bench::reportSamples(state, std::move(storeFrames), benchmark::kMillisecond, "store_");
    state.counters["frame_ratio_over_store"] = storeFrame > 0 ? frame / storeFrame : 0;
}
BENCHMARK(BM_FirstFrameBesideBareWindow)
    ->Iterations(bench::iterations(15))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
