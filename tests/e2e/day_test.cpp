#include "e2e/day.h"
#include "e2e/stages.h"

#include "support/await.h"
#include "support/kestro_pos_process.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <optional>

namespace e2e {

namespace {

struct Stage {
    const char* name;
    void (*run)(Day& day);
};

// The day, in order. A new stage is a file of its own and one row here.
constexpr Stage stages[] = {
    {"pair the terminal and open the till", &pairAndOpenTheTill},
    {"fire two rounds for a table", &fireTwoRoundsForATable},
    {"settle the table by cash", &settleTheTableByCash},
    {"a discounted takeaway by card", &takeawayWithDiscountsByCard},
    {"house credit within and past the limit", &houseCreditSales},
    {"work through an outage", &workThroughAnOutage},
    {"reconnect and drain the queue", &reconnectAndDrain},
    {"close the shift on a blind count", &closeTheShiftWithABlindCount},
    {"the idle register locks", &lockTheIdleRegister},
    {"void a tab and refund a discounted sale", &voidATabAndRefundADiscountedSale},
    {"write off tabs as waste at the shift's end", &writeOffATabAsWaste},
    {"close and open shifts through an outage", &closeAndOpenShiftsThroughAnOutage},
    {"give cash back across shifts through an outage", &giveCashBackAcrossShifts},
    {"keep one open shift on both sides through outages", &keepOneOpenShiftOnBothSides},
    {"restart on the same folders", &restartOnTheSameFolder},
};

// Runs one stage; whatever it throws fails the test under its name, and so
// does any Qt warning printed meanwhile. The window's picture is taken either way.
void runStage(Day& day, int number, const Stage& stage)
{
    QElapsedTimer took;
    took.start();
    try {
        stage.run(day);
    } catch (const std::exception& failure) {
        ADD_FAILURE() << "stage " << number << " (" << stage.name << "): " << failure.what()
                      << "\nthe back end's last requests:\n"
                      << day.lastRequests(12).join(u'\n').toStdString();
    } catch (const test::AwaitTimedOut&) {
        ADD_FAILURE() << "stage " << number << " (" << stage.name << ") hung";
    }
    for (const QString& warning : day.warnings().takeWarnings()) {
        ADD_FAILURE() << "stage " << number << " (" << stage.name
                      << ") printed a Qt warning: " << warning.toStdString();
    }
    day.screenshot(QStringLiteral("stage-%1.png").arg(number, 2, 10, QLatin1Char('0')));
    std::printf("[ day ] stage %02d %s: %lld ms\n", number, stage.name, static_cast<long long>(took.elapsed()));
}

} // namespace

// A day at the counter through the real App, stage by stage; the first
// stage that fails ends the day, since every later one starts where it ended.
TEST(DayAtTheCounter, RunsEveryStageInOrder)
{
    if (!test::hasSecretService()) {
        GTEST_SKIP() << "no Secret Service on the session bus to keep the pairing in (scripts/test runs one)";
    }
    Day day;
    int number = 0;
    for (const Stage& stage : stages) {
        runStage(day, ++number, stage);
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
}

// The second run of the restart the day's last stage makes: the program
// again on the folders the first run left, against the same back end.
TEST(DayAtTheCounter, CarriesOnAfterARestart)
{
    const std::optional<DayAfterRestart> restart = restartOfThisRun();
    if (!restart) {
        GTEST_SKIP() << "the day's restart runs it";
    }
    Day day(*restart);
    runStage(day, static_cast<int>(std::size(stages)), {"carry on after the restart", &carryOnAfterTheRestart});
}

} // namespace e2e
