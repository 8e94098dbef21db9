// A drain killed with the process resumes after a restart, and the back end
// ends with each action applied once.
#include "pos/services/outbox_sync_service.h"

#include "core/utils/json_read.h"
#include "dev_backend/backend_server.h"
#include "dev_backend/replies.h"
#include "pos/services/outbox_fixture.h"
#include "support/await.h"
#include "support/qstring_printer.h"
#include "support/wait_until.h"

#include <QHostAddress>
#include <QProcess>

#include <gtest/gtest.h>

#include <ostream>
#include <tuple>

namespace {

using test::await;

// The back end, which kills the draining register the moment it has done the
// work of one chosen request: the answer never reaches it.
class KillingBackend : public dev_backend::BackendServer {
public:
    void killOn(QString request, QProcess& victim)
    {
        _killRequest = std::move(request);
        _victim = &victim;
    }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override
    {
        const bool isHandled = BackendServer::handleRequest(request, socket);
        const dev_backend::RecordedRequest last = requests().last();
        const QString seen = last.method + u' ' + last.path.mid(apiPrefix.size());
        if (_victim != nullptr && seen == _killRequest) {
            _victim->kill();
            _victim = nullptr;
        }
        return isHandled;
    }

private:
    QString _killRequest;
    QProcess* _victim = nullptr;
};

struct KillCase {
    const char* name;
    const char* request; // "METHOD /path" the register dies on
    // "METHOD /path" the back end does at once but answers too late for the
    // register, which gives up waiting and dies on a later request before the
    // answer comes; none when every answer is on time.
    const char* lateRequest = nullptr;
};

void PrintTo(const KillCase& killCase, std::ostream* out)
{
    *out << killCase.name;
}

class OutboxRestart : public test::OutboxFixture, public ::testing::WithParamInterface<KillCase> {
protected:
    OutboxRestart()
    {
        _server.listenOnLoopback(QHostAddress::LocalHost);
        pointApiAt(_server.port());
    }

    // Rows sealed with the application folder's key file, which the killed
    // register and its restart share.
    void queueSealed(const QString& actionType, const QString& clientUuid, const Json& payload)
    {
        await(_outbox.enqueue(actionType, clientUuid, _fileSealer->sealPins(payload)));
    }

    // The register on the same folder, killed as the back end finishes
    // `request`. With a late request it waits 300 ms for each reply.
    void drainUntilKilledOn(const QString& request, const char* lateRequest)
    {
        QStringList arguments{qEnvironmentVariable("XDG_DATA_HOME"), _server.apiBaseUrl()};
        if (lateRequest != nullptr) {
            const QStringList late = QString::fromLatin1(lateRequest).split(u' ');
            _server.queueReply(late[0], late[1], replies::late(60'000));
            arguments.append(QStringLiteral("300"));
        }
        QProcess runner;
        _server.killOn(request, runner);
        runner.start(QStringLiteral(OUTBOX_DRAIN_RUNNER), arguments);
        ASSERT_TRUE(test::waitUntil(&runner, &QProcess::finished,
                                    [&runner] { return runner.state() == QProcess::NotRunning; }));
        ASSERT_EQ(runner.exitStatus(), QProcess::CrashExit) << runner.readAllStandardError().toStdString();
    }

    Json backend(const QString& path, Json query = Json::object())
    {
        return JsonRead::unwrapData(await(_api->get(path, std::move(query))));
    }

    KillingBackend _server;
    std::unique_ptr<PinSealer> _fileSealer = PinSealer::fromKeyFile();
};

TEST_P(OutboxRestart, ResumesWithoutDuplicatesAtTheBackEnd)
{
    openLocalShift(QStringLiteral("shift_morning"));
    queueSealed(QStringLiteral("shift_open"), QStringLiteral("shift_morning"),
                Json{{"user_id", 7},
                     {"user_name", "Bilal Ahmed"},
                     {"opening_float", 5000.0},
                     {"notes", nullptr},
                     {"opened_at", "2025-03-09T09:00:00.000"}});
    queueSealed(QStringLiteral("customer_create"), QStringLiteral("cust_1"),
                Json{{"name", "Zainab Farooq"}, {"telephone", "03215550000"}, {"client_uuid", "cust_1"}});
    for (const char* key : {"pos_1", "pos_2", "pos_3"}) {
        storeOfflineOrder(QString::fromLatin1(key));
    }
    for (const auto& [key, type, amount] :
         {std::tuple{"cash_drop_1", "paid_in", 1000.0}, std::tuple{"cash_drop_2", "paid_out", 300.0}}) {
        queueSealed(QStringLiteral("cash_drop"), QString::fromLatin1(key),
                    Json{{"shift_id", 0},
                         {"shift_uuid", "shift_morning"},
                         {"type", type},
                         {"amount", amount},
                         {"manager_pin", "482913"}});
    }

    drainUntilKilledOn(QString::fromLatin1(GetParam().request), GetParam().lateRequest);
    // The register starts again: its database opens afresh and heals.
    await(_database.close());
    _monitor.setLinkTypes({QStringLiteral("none")});
    OutboxSyncService service(_outbox, *_api, *_localOrders, *_localShifts, _localCustomers, *_fileSealer,
                              *_connectivity, _clock);
    for (int pass = 0; pass < 3; ++pass) {
        await(service.syncPendingOutbox());
        if (service.state().pendingCount == 0) {
            break;
        }
        passRetryWait();
    }

    // The requests whose answers never came went again, under the same key.
    for (const char* unanswered : {GetParam().request, GetParam().lateRequest}) {
        if (unanswered == nullptr) {
            continue;
        }
        const QStringList request = QString::fromLatin1(unanswered).split(u' ');
        const auto repeated = _server.requestsTo(request[0], request[1]);
        ASSERT_GE(repeated.size(), 2) << unanswered;
        EXPECT_EQ(repeated[0].headers.value(QStringLiteral("x-idempotency-key")),
                  repeated[1].headers.value(QStringLiteral("x-idempotency-key")))
            << unanswered;
    }
    EXPECT_EQ(service.state().pendingCount, 0);
    for (const OutboxItem& row : items()) {
        EXPECT_EQ(row.status, QStringLiteral("synced")) << row.clientUuid.toStdString();
    }
    const Json orders = backend(QStringLiteral("/orders")).at("orders");
    EXPECT_EQ(orders.size(), 3u);
    EXPECT_EQ(backend(QStringLiteral("/customers"), Json{{"q", "Zainab"}}).at("customers").size(), 1u);
    const Json shift = backend(QStringLiteral("/shifts/current")).at("shift");
    EXPECT_EQ(shift.at("id"), 41);
    EXPECT_EQ(shift.at("paid_in"), 1000.0);
    EXPECT_EQ(shift.at("paid_out"), 300.0);
    for (const char* key : {"pos_1", "pos_2", "pos_3"}) {
        EXPECT_GT(await(_localOrders->getOrderByClientUuid(QString::fromLatin1(key)))->serverOrderId.value_or(0), 0)
            << key;
    }
    EXPECT_EQ(await(_localShifts->getShiftByUuid(QStringLiteral("shift_morning")))->serverShiftId, 41);
}

INSTANTIATE_TEST_SUITE_P(KillPoints, OutboxRestart,
                         ::testing::Values(KillCase{"on_the_shift_opening", "POST /shifts"},
                                           KillCase{"on_the_new_customer", "POST /customers"},
                                           KillCase{"on_the_order_batch", "POST /orders/sync"},
                                           KillCase{"on_a_cash_drop", "POST /shifts/41/cash-drops"},
                                           KillCase{"after_a_late_answer_to_the_new_customer", "POST /orders/sync",
                                                    "POST /customers"}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
