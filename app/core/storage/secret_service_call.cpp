/*
 * Sends method calls to the Secret Service over D-Bus and checks the shape of what comes back. A
 * missing bus or service makes call throw, while other errors stay in the reply; requireAnswer is
 * then run on that reply before its arguments are read. For a value inside a variant, signatureOf
 * gives the signature to compare and throwUnexpected reports a mismatch.
 */
#include "core/storage/secret_service_call.h"

#include "core/storage/credential_store.h"
#include "core/utils/delete_later.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>

#include <qcoro/qcorosignal.h>

#include <memory>

namespace {

bool meansNoService(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ErrorMessage
        && (reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown")
            || reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.Disconnected"));
}

} // namespace

namespace secret_service_call {

QCoro::Task<QDBusMessage> call(QDBusConnection bus, QString path, QString interface, QString method,
                               QVariantList arguments)
{
    if (!bus.isConnected()) {
        throw CredentialStoreUnavailable("No session bus to find a Secret Service on");
    }
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(serviceName), path, interface, method);
    message.setArguments(arguments);
    // The coroutine can resume inside the watcher's own finished signal, so the watcher is
    // released through DeleteLater and not destroyed while still emitting.
    std::unique_ptr<QDBusPendingCallWatcher, DeleteLater> watcher(new QDBusPendingCallWatcher(bus.asyncCall(message)));
    co_await qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
    QDBusMessage reply = watcher->reply();
    if (meansNoService(reply)) {
        throw CredentialStoreUnavailable(
            QStringLiteral("No Secret Service on the session bus: %1").arg(reply.errorMessage()).toStdString());
    }
    co_return reply;
}

void requireAnswer(const QDBusMessage& reply, const char* signature, const char* what)
{
    // Checked before the signature: an error reply usually carries its message as a string, which
    // would be reported as a wrong shape and lose the service's reason.
    if (reply.type() == QDBusMessage::ErrorMessage) {
        throw CredentialStoreError(QStringLiteral("Credential store could not %1: %2")
                                       .arg(QString::fromLatin1(what), reply.errorMessage())
                                       .toStdString());
    }
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String(signature)) {
        throwUnexpected(what, reply.signature(), signature);
    }
}

QString signatureOf(const QVariant& value)
{
    // Values Qt has not unpacked arrive as QDBusArgument and know their own signature; others are
    // looked up by type, so a QByteArray gives ay.
    if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
        return value.value<QDBusArgument>().currentSignature();
    }
    return QString::fromLatin1(QDBusMetaType::typeToSignature(value.metaType()));
}

void throwUnexpected(const char* what, const QString& found, const char* expected)
{
    throw CredentialStoreError(
        QStringLiteral(
            "unexpected answer from the Secret Service: it answered (%1) when asked to %2, where (%3) belongs")
            .arg(found, QString::fromLatin1(what), QString::fromLatin1(expected))
            .toStdString());
}

} // namespace secret_service_call
