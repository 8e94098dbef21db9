#include "e2e/day.h"
#include "e2e/stages.h"
#include "e2e/till_moves.h"

#include "support/hang_timeout.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

namespace e2e {

namespace {

constexpr int idleSeconds = 2;
constexpr int seedIdleSeconds = 300;
// The idle time, then as long as the settings' sync before it may honestly take.
constexpr std::chrono::milliseconds lockCeiling = std::chrono::seconds(idleSeconds) + test::hangTimeout;
constexpr double nextShiftFloat = 5000;
const QString syncDone = QStringLiteral("Settings, menu catalog, and tax rates updated from server.");

// The register as the cashier left it, once the PIN pad is gone.
void unlockWithTheCashiersPin(Day& day)
{
    signInTheCashier(day);
    day.waitUntilGone(QStringLiteral("pinPadScreen"));
    day.waitFor(QStringLiteral("catalogTiles"));
}

// The seed's idle time back, so the rest of the day is not locked mid-step;
// the back end has it before the unlock, the register from the sync after it.
void unlockAndRestoreTheIdleTime(Day& day)
{
    day.backend().setAutoLockTimeout(seedIdleSeconds);
    unlockWithTheCashiersPin(day);
    day.tap(QStringLiteral("registerSyncSettings"));
    day.waitUntil(
        [&day] {
            return day.find(QStringLiteral("snackBarMessage")) != nullptr
                && day.textOf(QStringLiteral("snackBarMessage")) == syncDone;
        },
        QStringLiteral("the settings' sync to end"));
    // It may have locked once more before the seed's idle time arrived.
    if (day.find(QStringLiteral("pinPadScreen")) != nullptr) {
        unlockWithTheCashiersPin(day);
    }
}

// Megabytes of the `field` ("VmRSS", "VmHWM") in this process's status.
long long megabytesOf(const QString& status, const QString& field)
{
    const QRegularExpression line(QStringLiteral("^%1:\\s+(\\d+) kB$").arg(field), QRegularExpression::MultilineOption);
    return line.match(status).captured(1).toLongLong() / 1024;
}

void reportResidentMemory()
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return;
    }
    const QString status = QString::fromLatin1(file.readAll());
    const long long resident = megabytesOf(status, QStringLiteral("VmRSS"));
    const long long peak = megabytesOf(status, QStringLiteral("VmHWM"));
    std::printf("[ day ] resident memory after the day: %lld MB (peak %lld MB; budget 150 MB)\n", resident, peak);
    ::testing::Test::RecordProperty("resident_memory_mb", static_cast<int>(resident));
    ::testing::Test::RecordProperty("peak_resident_memory_mb", static_cast<int>(peak));
}

} // namespace

void lockTheIdleRegister(Day& day)
{
    // The close locked the till; a session on the next shift is what the lock guards.
    openTheNextShift(day, nextShiftFloat);

    day.backend().setAutoLockTimeout(idleSeconds);
    day.tap(QStringLiteral("registerSyncSettings"));
    QElapsedTimer idle;
    idle.start();
    day.waitFor(QStringLiteral("pinPadScreen"), lockCeiling);
    std::printf("[ day ] the idle register locked %lld ms after the sync was tapped\n",
                static_cast<long long>(idle.elapsed()));

    typeStaffPin(day, QStringLiteral("0000"));
    day.waitFor(QStringLiteral("pinError"));
    EXPECT_NE(day.find(QStringLiteral("pinPadScreen")), nullptr) << "a wrong PIN leaves the register locked";
    unlockAndRestoreTheIdleTime(day);
    EXPECT_TRUE(day.textOf(QStringLiteral("registerStaffBadge")).contains(QStringLiteral("Bilal")))
        << day.textOf(QStringLiteral("registerStaffBadge")).toStdString();
    reportResidentMemory();
}

} // namespace e2e
