#include "core/storage/secret_prompt.h"

#include "core/storage/credential_store.h"
#include "core/storage/secret_service_call.h"

#include <qcoro/qcorosignal.h>

#include <memory>

namespace {

constexpr auto promptInterface = "org.freedesktop.Secret.Prompt";

} // namespace

QCoro::Task<std::optional<QDBusVariant>> SecretPrompt::complete(QDBusConnection bus, QDBusObjectPath prompt)
{
    const std::unique_ptr<SecretPrompt> waiter(new SecretPrompt());
    // Listening before the prompt shows, so that no answer goes unheard. A bus
    // signal reaches a slot by its signature only.
    if (!bus.connect(QString::fromLatin1(secret_service_call::serviceName), prompt.path(),
                     QString::fromLatin1(promptInterface), QStringLiteral("Completed"), waiter.get(),
                     SLOT(_completed(bool, QDBusVariant)))) {
        throw CredentialStoreError("Credential store prompt could not be listened to");
    }
    // No window of ours to place it over. Named before the wait: GCC 12
    // destroys a braced temporary in a co_await expression twice.
    const QVariantList noWindow{QString()};
    const QDBusMessage shown = co_await secret_service_call::call(
        bus, prompt.path(), QString::fromLatin1(promptInterface), QStringLiteral("Prompt"), noWindow);
    secret_service_call::requireSuccess(shown, "show its prompt");
    if (!waiter->_isDismissed.has_value()) {
        co_await qCoro(waiter.get(), &SecretPrompt::answered);
    }
    if (*waiter->_isDismissed) {
        co_return std::nullopt;
    }
    const QDBusVariant result = waiter->_result;
    co_return result;
}

void SecretPrompt::_completed(bool isDismissed, const QDBusVariant& result)
{
    _isDismissed = isDismissed;
    _result = result;
    emit answered();
}
