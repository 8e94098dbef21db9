/*
 * Checks the development back end's server inside the test process: which addresses it agrees to
 * listen on, the base URL it reports, and how its printer ports can be moved. The printer test
 * asks over HTTP, so it sees the ports as a client would.
 */
#include "dev_backend/backend_server.h"

#include "support/await.h"
#include "support/qstring_printer.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>
#include <qcoro/qcoronetworkreply.h>

#include <map>
#include <memory>
#include <stdexcept>

namespace {

// The port of each printer the topology lists, by printer id.
QCoro::Task<std::map<qint64, qint64>> topologyPorts(QString apiBaseUrl)
{
    QNetworkAccessManager manager;
    const QNetworkRequest request(QUrl(apiBaseUrl + QStringLiteral("/printers/topology")));
    // The reply is declared after its manager and is therefore destroyed before it. Both live in
    // the coroutine's frame while the request is under way.
    const std::unique_ptr<QNetworkReply> reply(co_await manager.get(request));
    const QByteArray body = reply->readAll();
    const Json answer = Json::parse(body.cbegin(), body.cend());
    std::map<qint64, qint64> ports;
    for (const Json& printer : answer.at("data").at("available_printers")) {
        ports[printer.at("id").get<qint64>()] = printer.at("port").get<qint64>();
    }
    co_return ports;
}

TEST(BackendServer, RefusesToListenOutsideLoopback)
{
    // The IPv6 loopback "::1" is refused along with the outside addresses.
    for (const char* address : {"0.0.0.0", "192.168.1.20", "10.0.0.1", "::", "::1"}) {
        dev_backend::BackendServer server;
        EXPECT_THROW(server.listenOnLoopback(QHostAddress(QString::fromLatin1(address))), std::runtime_error)
            << address;
        // A refusal must leave no listening socket behind, not merely throw.
        EXPECT_TRUE(server.servers().isEmpty()) << address;
    }
}

TEST(BackendServer, ListensOnAnyLoopbackAddress)
{
    dev_backend::BackendServer server;

    const quint16 port = server.listenOnLoopback(QHostAddress(QStringLiteral("127.0.0.2")));

    EXPECT_NE(port, 0);
    EXPECT_EQ(server.apiBaseUrl(), QStringLiteral("http://127.0.0.2:%1/api/pos/v1").arg(port));
}

// Capture printers stand in for the seed's, each on a port of its own.
TEST(BackendServer, MovesOnlyTheSeedPrintersOnTheGivenPort)
{
    dev_backend::BackendServer server;
    server.listenOnLoopback(QHostAddress(QHostAddress::LocalHost));

    server.moveSeedPrinter(9102, 40123);

    // Comparing the whole map shows that printer 12 moved from 9102 to 40123, that 11 and 13 kept
    // their ports, and that no printer was lost or added.
    EXPECT_EQ(test::await(topologyPorts(server.apiBaseUrl())),
              (std::map<qint64, qint64>{{11, 9101}, {12, 40123}, {13, 9103}}));
}

} // namespace
