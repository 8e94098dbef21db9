/*
 * Checks when the inactivity monitor asks for the register to be locked, by replaying short
 * scripts of sign-ins, sign-outs, timeout changes, touches and waits. Time comes from a manual
 * clock, so a wait of a whole day passes at once. Each script states how many lock requests it
 * expects and whether the monitor is still counting at the end. A separate test lets the lock
 * handler throw and checks that later locks still arrive.
 */
#include "pos/presentation/screens/auth/inactivity_monitor.h"

#include "core/services/log_capture.h"
#include "pos/repositories/param_case_name.h"
#include "support/manual_clock.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

// One thing that happens to the register, in order.
struct Step {
    enum class Kind { signIn, signOut, timeout, touch, wait } kind;
    qint64 value = 0; // seconds, for timeout and wait
};

Step signIn()
{
    return {Step::Kind::signIn};
}
Step signOut()
{
    return {Step::Kind::signOut};
}
Step timeout(qint64 seconds)
{
    return {Step::Kind::timeout, seconds};
}
Step touch()
{
    return {Step::Kind::touch};
}
Step wait(qint64 seconds)
{
    return {Step::Kind::wait, seconds};
}

struct LockCase {
    const char* name;
    std::vector<Step> steps;
    int locks;
    // Tells apart scripts with the same number of locks: with no lock at all, the monitor may
    // still be counting, as after regular touches, or be off, as with timeout 0.
    bool isArmedAtEnd;
};

class InactivityMonitorTest : public ::testing::TestWithParam<LockCase> {
protected:
    // Declared before the monitor, which is built on it, and so also destroyed after it.
    test::ManualClock clock{QDateTime(QDate(2026, 3, 2), QTime(12, 0))};
    InactivityMonitor monitor{clock};
};

} // namespace

TEST_P(InactivityMonitorTest, LocksOnlyAfterTheTimeoutWithoutATouchWhileSignedIn)
{
    int locks = 0;
    // Connected before the first step so that no lock is missed. The lambda refers to a local
    // while the monitor lives on in the fixture, so the clock must not move after the test body.
    QObject::connect(&monitor, &InactivityMonitor::lockRequested, [&locks] { ++locks; });
    for (const Step& step : GetParam().steps) {
        switch (step.kind) {
        case Step::Kind::signIn:
            monitor.setSessionPresent(true);
            break;
        case Step::Kind::signOut:
            monitor.setSessionPresent(false);
            break;
        case Step::Kind::timeout:
            monitor.setTimeoutSeconds(step.value);
            break;
        case Step::Kind::touch:
            monitor.recordActivity();
            break;
        case Step::Kind::wait:
            clock.advanceMs(step.value * 1000);
            break;
        }
    }
    EXPECT_EQ(locks, GetParam().locks);
    EXPECT_EQ(monitor.isArmed(), GetParam().isArmedAtEnd);
}

// Waits add up until something restarts the count. Repeating timeout 60 after 50 seconds does not,
// so 10 more lock; changing it to 30 does, so the lock comes 29 + 1 seconds later. Time before
// sign-in does not count: of 50 + 50 seconds only the last 50 do. A lock disarms the monitor,
// hence false at the end of those rows. The 4'000'000'000 seconds exceed a 32-bit timer interval
// even before conversion to milliseconds, and must neither overflow into an early lock nor disarm.
INSTANTIATE_TEST_SUITE_P(
    Register, InactivityMonitorTest,
    ::testing::Values(LockCase{"idle for the whole timeout", {timeout(60), signIn(), wait(59), wait(1)}, 1, false},
                      LockCase{"a touch every 59 seconds",
                               {timeout(60), signIn(), wait(59), touch(), wait(59), touch(), wait(59)},
                               0,
                               true},
                      LockCase{"a touch starts the full period again",
                               {timeout(60), signIn(), wait(30), touch(), wait(59), wait(1)},
                               1,
                               false},
                      LockCase{"never without a session", {timeout(60), wait(600), touch(), wait(600)}, 0, false},
                      LockCase{"sign-in arms the timer", {timeout(60), wait(50), signIn(), wait(50)}, 0, true},
                      LockCase{"sign-out stops it", {timeout(60), signIn(), wait(50), signOut(), wait(600)}, 0, false},
                      LockCase{"timeout 0 never locks", {timeout(0), signIn(), wait(86400)}, 0, false},
                      LockCase{"a negative timeout never locks", {timeout(-5), signIn(), wait(86400)}, 0, false},
                      LockCase{"no timeout sent never locks", {signIn(), wait(86400)}, 0, false},
                      LockCase{"a new timeout restarts at once",
                               {timeout(60), signIn(), wait(50), timeout(30), wait(29), wait(1)},
                               1,
                               false},
                      LockCase{"the same timeout again changes nothing",
                               {timeout(60), signIn(), wait(50), timeout(60), wait(10)},
                               1,
                               false},
                      LockCase{"a timeout set to 0 while armed disarms",
                               {timeout(60), signIn(), wait(50), timeout(0), wait(600)},
                               0,
                               false},
                      LockCase{"after a lock and the next sign-in, it counts again",
                               {timeout(60), signIn(), wait(60), signOut(), signIn(), wait(59)},
                               1,
                               true},
                      LockCase{"a timeout beyond what a timer holds waits, not locks",
                               {timeout(4'000'000'000), signIn(), wait(86400)},
                               0,
                               true}),
    test::paramCaseName<LockCase>);

TEST(InactivityMonitor, AFailingLockHandlerIsLoggedAndTheMonitorCarriesOn)
{
    test::ManualClock clock{QDateTime(QDate(2026, 3, 2), QTime(12, 0))};
    InactivityMonitor monitor{clock};
    // Has to exist before the first lock, or the line logged for it would be missed.
    const test::LogCapture log;
    int locks = 0;
    QObject::connect(&monitor, &InactivityMonitor::lockRequested, [&locks] {
        ++locks;
        // Thrown out of the signal's handler, so the monitor itself must catch it for the clock's
        // advance to return normally.
        throw std::runtime_error("navigator gone");
    });
    monitor.setTimeoutSeconds(60);
    monitor.setSessionPresent(true);

    clock.advanceMs(60'000);
    // The first lock left the monitor disarmed with the session still present. This touch starts a
    // new period, so the next 60 seconds bring the second lock without another sign-in.
    monitor.recordActivity();
    clock.advanceMs(60'000);

    EXPECT_EQ(locks, 2);
    // One line per lock, so the second failure is logged as well as the first.
    EXPECT_EQ(log.linesContaining(QStringLiteral("⚠️ [InactivityMonitor]: navigator gone")).size(), 2);
}
