#include "dev_backend/backend_server.h"

#include "support/qstring_printer.h"

#include <QHostAddress>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(BackendServer, RefusesToListenOutsideLoopback)
{
    for (const char* address : {"0.0.0.0", "192.168.1.20", "10.0.0.1", "::", "::1"}) {
        dev_backend::BackendServer server;
        EXPECT_THROW(server.listenOnLoopback(QHostAddress(QString::fromLatin1(address))), std::runtime_error)
            << address;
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

} // namespace
