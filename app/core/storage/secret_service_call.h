#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <qcoro/qcorotask.h>

namespace secret_service_call {

inline constexpr auto serviceName = "org.freedesktop.secrets";

// The protocol's names and signatures, written as plain Latin-1 constants.
inline QString latin(const char* text)
{
    return QString::fromLatin1(text);
}

// One method call to the Secret Service, awaited without holding up the event
// loop. An error reply comes back as the message; a bus with no Secret Service
// (neither running nor startable) throws CredentialStoreUnavailable.
QCoro::Task<QDBusMessage> call(QDBusConnection bus, QString path, QString interface, QString method,
                               QVariantList arguments);

// Throws unless `reply` is a success whose arguments have the D-Bus signature
// `signature`, so that nothing of another shape is ever unpacked: an error
// reply throws CredentialStoreError naming `what`, a reply of another shape
// throws CredentialStoreError saying so.
void requireAnswer(const QDBusMessage& reply, const char* signature, const char* what);

// The D-Bus signature of a value a reply carried (the content of a variant, say).
QString signatureOf(const QVariant& value);

// Throws CredentialStoreError saying that `what` was answered with a value of
// signature `found` where `expected` belongs.
[[noreturn]] void throwUnexpected(const char* what, const QString& found, const char* expected);

} // namespace secret_service_call
