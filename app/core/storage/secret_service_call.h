#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariantList>

#include <qcoro/qcorotask.h>

namespace secret_service_call {

inline constexpr auto serviceName = "org.freedesktop.secrets";

// One method call to the Secret Service, awaited without holding up the event
// loop. An error reply comes back as the message; a bus with no Secret Service
// (neither running nor startable) throws CredentialStoreUnavailable.
QCoro::Task<QDBusMessage> call(QDBusConnection bus, QString path, QString interface, QString method,
                               QVariantList arguments);

// Throws CredentialStoreError, naming `what`, when `reply` is an error.
void requireSuccess(const QDBusMessage& reply, const char* what);

} // namespace secret_service_call
