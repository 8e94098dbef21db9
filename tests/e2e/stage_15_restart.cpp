#include "e2e/counter_moves.h"
#include "e2e/day.h"
#include "e2e/offline_moves.h"
#include "e2e/stages.h"
#include "e2e/till_moves.h"

#include "support/qstring_printer.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

namespace e2e {

namespace {

// What the first run hands the second, through its environment.
const char* const restartFolderVariable = "KESTRO_DAY_RESTART_FOLDER";
const char* const restartServerVariable = "KESTRO_DAY_RESTART_SERVER";
const char* const restartOrdersVariable = "KESTRO_DAY_RESTART_ORDERS";
const char* const restartClosedShiftVariable = "KESTRO_DAY_RESTART_CLOSED_SHIFT";
const char* const restartClosedDrawerVariable = "KESTRO_DAY_RESTART_CLOSED_DRAWER";
constexpr double shiftFloatBeforeThePowerCut = 3000;
constexpr int rotisAfterTheRestart = 1;
constexpr double handedOverAfterTheRestart = 500;
const QString restartTest = QStringLiteral("DayAtTheCounter.CarriesOnAfterARestart");
// The program's start, a sign-in and a look at every order, on a busy machine.
constexpr std::chrono::milliseconds restartCeiling{std::chrono::minutes(3)};

QString environmentValue(const char* variable)
{
    return qEnvironmentVariable(variable);
}

QString joined(const QList<qint64>& ids)
{
    QStringList numbers;
    for (const qint64 id : ids) {
        numbers.append(QString::number(id));
    }
    return numbers.join(u',');
}

// The orders hub, every order of the day, each found once by its number.
void findEveryOrderInTheHub(Day& day, const QStringList& orderIds)
{
    day.tap(QStringLiteral("registerOrdersChip"));
    day.waitFor(QStringLiteral("ordersScreen"));
    day.tap(QStringLiteral("scopeChip_allToday"));
    day.tap(QStringLiteral("statusChip_all"));
    auto* list = qobject_cast<QAbstractItemView*>(day.waitFor(QStringLiteral("ordersList")));
    if (list == nullptr) {
        throw StageFailure("the orders hub's list is no item view");
    }
    for (const QString& orderId : orderIds) {
        day.type(QStringLiteral("ordersSearchField"), orderId);
        day.waitUntil([list] { return list->model() != nullptr && list->model()->rowCount() == 1; },
                      QStringLiteral("the hub to list order %1 once").arg(orderId));
    }
}

// The shift closed on a count and the next one opened while the back end is
// away: when the power goes, both wait in the queue, and the back end still
// holds the closed shift open. The closed shift and what its drawer held.
std::pair<qint64, double> closeAndOpenWhileTheBackEndIsAway(Day& day)
{
    const qint64 closedShiftId = openShiftId(day);
    goOffline(day);
    const double drawer = day.ledger().expectedCashInDrawer();
    closeTheShiftOnTheDrawersCount(day);
    openTheNextShift(day, shiftFloatBeforeThePowerCut);
    return {closedShiftId, drawer};
}

// The second run of this test program, on the day's folders; its output
// goes to this one's. Whether it passed.
bool runTheRestart(Day& day, const QList<qint64>& orderIds, qint64 closedShiftId, double closedDrawer)
{
    const DayAfterRestart point = day.restartPoint();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(restartFolderVariable), point.folder);
    environment.insert(QString::fromLatin1(restartServerVariable), point.apiBaseUrl);
    environment.insert(QString::fromLatin1(restartOrdersVariable), joined(orderIds));
    environment.insert(QString::fromLatin1(restartClosedShiftVariable), QString::number(closedShiftId));
    environment.insert(QString::fromLatin1(restartClosedDrawerVariable), QString::number(closedDrawer, 'f', 2));
    // Its results are this run's to report.
    environment.remove(QStringLiteral("GTEST_OUTPUT"));
    QProcess second;
    second.setProcessEnvironment(environment);
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + restartTest});
    day.waitUntil([&second] { return second.state() == QProcess::NotRunning; },
                  QStringLiteral("the restarted program to finish"), restartCeiling);
    const QByteArray output = second.readAll();
    std::printf("[ day ] the restarted run:\n%s\n", output.constData());
    return second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0
        && output.contains(QStringLiteral("[       OK ] %1").arg(restartTest).toUtf8());
}

// How many of `requests` ("POST /api/pos/v1/orders") went to exactly `path`.
qsizetype requestsTo(const QStringList& requests, const QString& method, const QString& path)
{
    const QString line = method + QStringLiteral(" /api/pos/v1") + path;
    return std::count(requests.cbegin(), requests.cend(), line);
}

// After the power cut the register names the shift it opened, not the one
// the back end still held open; the queue closes that one and opens this
// one, whose number the top bar then shows, and a sale lands in it.
void sellInTheShiftOpenedBeforeThePowerCut(Day& day)
{
    const qint64 closedShiftId = environmentValue(restartClosedShiftVariable).toLongLong();
    const QString closedTill = QStringLiteral("Till #%1").arg(closedShiftId);
    EXPECT_NE(day.waitFor(QStringLiteral("registerTillChip"))->toolTip(), closedTill);
    day.waitUntil([&day] { return day.textOf(QStringLiteral("registerSyncBadge")) == QStringLiteral("ONLINE"); },
                  QStringLiteral("the queue to drain after the restart"), restartCeiling);
    const qint64 openedShiftId = openShiftId(day);
    EXPECT_NE(openedShiftId, closedShiftId);
    const QString openedTill = QStringLiteral("Till #%1").arg(openedShiftId);
    day.waitUntil([&day, &openedTill] { return day.find(QStringLiteral("registerTillChip"))->toolTip() == openedTill; },
                  QStringLiteral("the top bar to show ") + openedTill);
    const Sale sale =
        sellATakeawayByCash(day, rotisAfterTheRestart, handedOverAfterTheRestart, Receipt::onTheFirstRunsPrinter);
    const Json order = day.backendGet(QStringLiteral("/orders/%1").arg(sale.orderId));
    EXPECT_EQ(order.value("shift_id", Json()), Json(openedShiftId)) << order.dump();
    const Json closed = shiftFigures(day, closedShiftId);
    EXPECT_DOUBLE_EQ(closed.value("expected_cash", 0.0), environmentValue(restartClosedDrawerVariable).toDouble())
        << closed.dump();
}

} // namespace

std::optional<DayAfterRestart> restartOfThisRun()
{
    if (environmentValue(restartFolderVariable).isEmpty()) {
        return std::nullopt;
    }
    return DayAfterRestart{environmentValue(restartFolderVariable), environmentValue(restartServerVariable)};
}

void restartOnTheSameFolder(Day& day)
{
    const auto [closedShiftId, closedDrawer] = closeAndOpenWhileTheBackEndIsAway(day);
    const QList<qint64> orderIds = day.ledger().daysOrderIds();
    day.closeProgram();
    day.backend().resumeListening();
    const qsizetype answeredBefore = day.backend().requests().size();
    EXPECT_TRUE(runTheRestart(day, orderIds, closedShiftId, closedDrawer))
        << "the restarted run failed: its output is above";

    // The queued close and opening went once each; nothing done before went again.
    const QStringList sinceRestart = day.backend().requests().mid(answeredBefore);
    const QList<std::pair<QString, qsizetype>> expectedPosts{
        {QStringLiteral("/auth/login"), 0},
        {QStringLiteral("/orders/sync"), 0},
        {QStringLiteral("/orders"), 1}, // the sale after the restart
        {QStringLiteral("/shifts/%1/close").arg(closedShiftId), 1},
        {QStringLiteral("/shifts"), 1}};
    for (const auto& [path, count] : expectedPosts) {
        EXPECT_EQ(requestsTo(sinceRestart, QStringLiteral("POST"), path), count)
            << path.toStdString() << " after the restart:\n"
            << sinceRestart.join(u'\n').toStdString();
    }
    const Json orders = day.backendGet(QStringLiteral("/orders?status=all")).at("orders");
    QSet<QString> clientKeys;
    QList<qint64> held;
    for (const Json& order : orders) {
        held.append(order.at("order_id").get<qint64>());
        const Json clientKey = order.value("client_uuid", Json());
        clientKeys.insert(clientKey.is_string() ? QString::fromStdString(clientKey.get<std::string>())
                                                : QString::number(held.last()));
    }
    EXPECT_EQ(clientKeys.size(), held.size()) << "an order was created twice: " << orders.dump();
    for (const qint64 orderId : orderIds) {
        EXPECT_EQ(held.count(orderId), 1) << "order " << orderId << " in " << orders.dump();
    }
}

void carryOnAfterTheRestart(Day& day)
{
    day.waitFor(QStringLiteral("pinPadScreen"));
    EXPECT_EQ(day.find(QStringLiteral("tenantSignInScreen")), nullptr) << "the terminal asks to be paired again";
    signInTheCashier(day);
    day.waitUntilGone(QStringLiteral("pinPadScreen"));
    day.waitFor(QStringLiteral("catalogTiles"));
    sellInTheShiftOpenedBeforeThePowerCut(day);
    findEveryOrderInTheHub(day, environmentValue(restartOrdersVariable).split(u',', Qt::SkipEmptyParts));
}

} // namespace e2e
