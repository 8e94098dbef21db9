#pragma once

#include "support/loopback_sockets.h"

#include <QString>

namespace test {

// The API base address of a back end listening on loopback `port`.
inline QString loopbackApiUrl(quint16 port, const QString& host = QStringLiteral("127.0.0.1"))
{
    return QStringLiteral("http://%1:%2/api/pos/v1").arg(host).arg(port);
}

} // namespace test
