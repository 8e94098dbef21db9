/*
 * Runs the development back end as a process of its own and checks what the commands sent to it
 * change: whether it listens, the auto-lock setting it serves, and a failure scripted for one
 * route. Requests go over HTTP through one network manager and are awaited one after another, so a
 * step sees the full effect of the step before it.
 */
#include "support/await.h"
#include "support/hang_timeout.h"
#include "support/http_call.h"
#include "support/kestro_pos_process.h"
#include "support/qstring_printer.h"

#include <QNetworkAccessManager>
#include <QTcpSocket>
#include <QUrl>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using test::HttpResult;

const QString backendPath = QStringLiteral(DEV_BACKEND_PATH);

// The development back end in its own process, steered through its standard input.
class DevBackendProcessTest : public ::testing::Test {
protected:
    HttpResult call(test::HttpCall httpCall)
    {
        return test::await(test::sendHttp(_manager, _backend.apiBaseUrl(), std::move(httpCall)));
    }
    HttpResult get(const QString& path) { return call({.method = "GET", .path = path}); }
    Json autoLockTimeout()
    {
        return get(QStringLiteral("/bootstrap")).json().at("data").at("settings").at("auto_lock_timeout");
    }

    // A new fixture is built for each test, so a setting changed in one does not reach another.
    // Members are destroyed in reverse order, so the manager goes before the process it talks to.
    test::DevBackendProcess _backend{backendPath};
    QNetworkAccessManager _manager;
};

TEST_F(DevBackendProcessTest, AnOutageRefusesRequestsUntilItListensOnTheSamePortWithItsRecords)
{
    const HttpResult posted = call({.method = "POST",
                                    .path = "/orders",
                                    .body = R"({"client_uuid":"before-outage","order_type":"takeaway",)"
                                            R"("payment_method":"cash","cart":[{"menu_id":302,"name":"Roti",)"
                                            R"("price":40.0,"quantity":2}]})"});
    ASSERT_EQ(posted.status, 200) << posted.body.toStdString();
    const qint64 orderId = posted.json().at("data").at("order_id").get<qint64>();
    // Held idle across the outage, since closing just the listening socket would leave a
    // connection like this one up.
    QTcpSocket openConnection;
    const QUrl url(_backend.apiBaseUrl());
    openConnection.connectToHost(url.host(), static_cast<quint16>(url.port()));
    ASSERT_TRUE(openConnection.waitForConnected(test::hangTimeoutMs));

    _backend.stopListening();

    // The socket may have noticed the close already, and waitForDisconnected() returns false on an
    // unconnected socket, so the state is looked at first.
    EXPECT_TRUE(openConnection.state() == QAbstractSocket::UnconnectedState
                || openConnection.waitForDisconnected(test::hangTimeoutMs));
    EXPECT_EQ(get(QStringLiteral("/bootstrap")).error, QNetworkReply::ConnectionRefusedError);

    _backend.resumeListening();

    // The id given out before the outage still finds its order, so the records outlived it.
    const HttpResult found = get(QStringLiteral("/orders/%1").arg(orderId));
    EXPECT_EQ(found.status, 200);
    EXPECT_EQ(found.json().at("data").at("client_uuid"), "before-outage");
}

TEST_F(DevBackendProcessTest, AutoLockChangesLaterBootstrapsAndARefusedCommandChangesNothing)
{
    EXPECT_EQ(autoLockTimeout(), 300);

    _backend.setAutoLockTimeout(2);
    EXPECT_EQ(autoLockTimeout(), 2);

    EXPECT_THROW(_backend.setAutoLockTimeout(-1), std::runtime_error);
    EXPECT_EQ(autoLockTimeout(), 2);
    // Answers to commands are not requests.
    EXPECT_EQ(_backend.requests(), QStringList(3, QStringLiteral("GET /api/pos/v1/bootstrap")));
}

// A back end in trouble once: the next opening is answered 503 and opens
// nothing; the one after is taken.
TEST_F(DevBackendProcessTest, FailNextAnswersTheNextRequestToTheRouteOnceAndChangesNothing)
{
    const test::HttpCall open{.method = "POST", .path = "/shifts", .body = R"({"opening_float":3000})"};
    _backend.failNext(QStringLiteral("POST"), QStringLiteral("/shifts"), 503);

    EXPECT_EQ(call(open).status, 503);
    // Asked between the two openings: a shift opened behind the 503 would show here.
    EXPECT_EQ(get(QStringLiteral("/shifts/current")).json().at("data").at("has_active_shift"), false);
    EXPECT_EQ(call(open).status, 200);
    EXPECT_EQ(get(QStringLiteral("/shifts/current")).json().at("data").at("has_active_shift"), true);

    // 200 is no failure, so the command is refused.
    EXPECT_THROW(_backend.failNext(QStringLiteral("POST"), QStringLiteral("/shifts"), 200), std::runtime_error);
}

} // namespace
