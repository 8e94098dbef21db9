#pragma once

#include <QString>

// The client key of a local row that only copies an order of the back end
// ("srv_<server order id>"): the terminal did not make it.
namespace ServerRowKey {

inline const QString prefix = QStringLiteral("srv_");

inline QString of(qint64 serverOrderId)
{
    return prefix + QString::number(serverOrderId);
}

inline bool isServerRow(const QString& clientUuid)
{
    return clientUuid.startsWith(prefix);
}

} // namespace ServerRowKey
