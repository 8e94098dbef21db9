/*
 * Closes the register program and runs this same test binary a second time against the same folder
 * and server address, then judges the outcome from both sides. restartOnTheSameFolder takes the
 * order ids from the ledger, closes the program and starts the child, which receives its data in
 * environment variables. In the child, restartOfThisRun sees the folder variable, and
 * carryOnAfterTheRestart signs in and looks up each id in the orders hub. The parent then reads
 * the child's exit code and output, the requests logged since the restart, and the back end's
 * order list.
 */
#include "e2e/day.h"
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
// Used both as the child's filter and in the result line looked for in its output, so it has to
// equal the test's full suite and test name.
const QString restartTest = QStringLiteral("DayAtTheCounter.CarriesOnAfterARestart");
// The program's start, a sign-in and a look at every order, on a busy machine.
constexpr std::chrono::milliseconds restartCeiling{std::chrono::minutes(3)};

QString environmentValue(const char* variable)
{
    // An unset variable reads as an empty string, which is how restartOfThisRun recognises a first
    // run.
    return qEnvironmentVariable(variable);
}

// Ids 12 and 15 become "12,15"; an empty list gives an empty string, which the child splits back
// into no ids.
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
        // The model is fetched afresh at each poll, since the view may not have one yet; no row or
        // two rows both keep the wait going.
        day.waitUntil([list] { return list->model() != nullptr && list->model()->rowCount() == 1; },
                      QStringLiteral("the hub to list order %1 once").arg(orderId));
    }
}

// The second run of this test program, on the day's folders; its output
// goes to this one's. Whether it passed.
bool runTheRestart(Day& day, const QList<qint64>& orderIds)
{
    const DayAfterRestart point = day.restartPoint();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(restartFolderVariable), point.folder);
    environment.insert(QString::fromLatin1(restartServerVariable), point.apiBaseUrl);
    environment.insert(QString::fromLatin1(restartOrdersVariable), joined(orderIds));
    // Its results are this run's to report.
    environment.remove(QStringLiteral("GTEST_OUTPUT"));
    QProcess second;
    second.setProcessEnvironment(environment);
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + restartTest});
    // QProcess notices the end through event processing, so this polls the state instead of
    // blocking on the process.
    day.waitUntil([&second] { return second.state() == QProcess::NotRunning; },
                  QStringLiteral("the restarted program to finish"), restartCeiling);
    const QByteArray output = second.readAll();
    std::printf("[ day ] the restarted run:\n%s\n", output.constData());
    // The exit code alone is not enough: googletest also exits with 0 when the filter matches no
    // test, so the test's own OK line must be there too.
    return second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0
        && output.contains(QStringLiteral("[       OK ] %1").arg(restartTest).toUtf8());
}

// Whether any of `requests` ("POST /api/pos/v1/orders") went to a path under `path`.
bool anyRequestTo(const QStringList& requests, const QString& method, const QString& path)
{
    // A prefix match: POST with "/orders" also catches "/orders/sync" and "/orders/12/refund".
    const QString start = method + QStringLiteral(" /api/pos/v1") + path;
    return std::any_of(requests.cbegin(), requests.cend(),
                       [&start](const QString& request) { return request.startsWith(start); });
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
    const QList<qint64> orderIds = day.ledger().daysOrderIds();
    // Marks a place in the request log: with 40 entries now, mid(40) later starts at the 41st.
    // Taken before the program closes, so requests sent while closing are checked as well.
    const qsizetype answeredBefore = day.backend().requests().size();
    day.closeProgram();
    // A failed child is recorded without ending the stage, so the back end's checks below still
    // run.
    EXPECT_TRUE(runTheRestart(day, orderIds)) << "the restarted run failed: its output is above";

    const QStringList sinceRestart = day.backend().requests().mid(answeredBefore);
    EXPECT_FALSE(anyRequestTo(sinceRestart, QStringLiteral("POST"), QStringLiteral("/auth/login")))
        << "the terminal paired again:\n"
        << sinceRestart.join(u'\n').toStdString();
    for (const QString& path : {QStringLiteral("/orders"), QStringLiteral("/shifts")}) {
        EXPECT_FALSE(anyRequestTo(sinceRestart, QStringLiteral("POST"), path))
            << "the restart sent the day's work again:\n"
            << sinceRestart.join(u'\n').toStdString();
    }
    const Json orders = day.backendGet(QStringLiteral("/orders?status=all")).at("orders");
    QSet<QString> clientKeys;
    QList<qint64> held;
    for (const Json& order : orders) {
        held.append(order.at("order_id").get<qint64>());
        const Json clientKey = order.value("client_uuid", Json());
        // An order without a client key is entered under its own number, so several such orders do
        // not collapse into one. Three orders of which two share a key give a set of 2 against 3
        // held, and the check fails.
        clientKeys.insert(clientKey.is_string() ? QString::fromStdString(clientKey.get<std::string>())
                                                : QString::number(held.last()));
    }
    EXPECT_EQ(clientKeys.size(), held.size()) << "an order was created twice: " << orders.dump();
    for (const qint64 orderId : orderIds) {
        // A count of 0 means the order was lost, 2 that it is listed twice.
        EXPECT_EQ(held.count(orderId), 1) << "order " << orderId << " in " << orders.dump();
    }
}

void carryOnAfterTheRestart(Day& day)
{
    // Waiting for the PIN pad first lets the start settle, so the absence of the pairing screen is
    // then checked on a screen that has come up.
    day.waitFor(QStringLiteral("pinPadScreen"));
    EXPECT_EQ(day.find(QStringLiteral("tenantSignInScreen")), nullptr) << "the terminal asks to be paired again";
    signInTheCashier(day);
    day.waitUntilGone(QStringLiteral("pinPadScreen"));
    day.waitFor(QStringLiteral("catalogTiles"));
    findEveryOrderInTheHub(day, environmentValue(restartOrdersVariable).split(u',', Qt::SkipEmptyParts));
}

} // namespace e2e
