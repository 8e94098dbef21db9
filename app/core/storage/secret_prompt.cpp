#include "core/storage/secret_prompt.h"

#include "core/storage/credential_store.h"
#include "core/storage/secret_service_call.h"
#include "core/utils/clock.h"

#include <QDBusServiceWatcher>

#include <qcoro/qcorosignal.h>

namespace {

constexpr auto promptInterface = "org.freedesktop.Secret.Prompt";

using secret_service_call::latin;

} // namespace

QCoro::Task<SecretPrompt::Answer> SecretPrompt::complete(QDBusConnection bus, QDBusObjectPath prompt,
                                                         const Clock& clock)
{
    const std::unique_ptr<SecretPrompt> waiter(new SecretPrompt(bus, prompt, clock));
    waiter->_listen();
    // No window of ours to place it over. Named before the wait: GCC 12
    // destroys a braced temporary in a co_await expression twice.
    const QVariantList noWindow{QString()};
    try {
        const QDBusMessage shown = co_await secret_service_call::call(bus, prompt.path(), latin(promptInterface),
                                                                      QStringLiteral("Prompt"), noWindow);
        secret_service_call::requireAnswer(shown, "", "show its prompt");
    } catch (const CredentialStoreUnavailable&) {
        // Gone between asking for the prompt and showing it.
        waiter->_end(Outcome::serviceLeft);
    }
    if (!waiter->_answer.has_value()) {
        co_await qCoro(waiter.get(), &SecretPrompt::ended);
    }
    const Answer answer = *waiter->_answer;
    co_return answer;
}

QString SecretPrompt::reasonOf(Outcome outcome)
{
    switch (outcome) {
    case Outcome::completed:
        break;
    case Outcome::dismissed:
        return QStringLiteral("its prompt was dismissed");
    case Outcome::serviceLeft:
        return QStringLiteral("the Secret Service left the bus while its prompt was open");
    case Outcome::unanswered:
        return QStringLiteral("its prompt went unanswered for %1 minutes and was dismissed").arg(answerTimeout.count());
    }
    return QString();
}

SecretPrompt::SecretPrompt(QDBusConnection bus, QDBusObjectPath prompt, const Clock& clock)
    : _bus(std::move(bus))
    , _prompt(std::move(prompt))
    , _answerTimer(clock.makeTimer(answerTimeout, TimerKind::singleShot))
{
    connect(_answerTimer.get(), &ClockTimer::timeout, this, &SecretPrompt::_dismiss);
}

// Listening before the prompt shows, so that no answer goes unheard.
void SecretPrompt::_listen()
{
    // A bus signal reaches a slot by its signature only: an answer of another
    // shape is never heard, and the prompt ends unanswered.
    if (!_bus.connect(latin(secret_service_call::serviceName), _prompt.path(), latin(promptInterface),
                      QStringLiteral("Completed"), this, SLOT(_completed(bool, QDBusVariant)))) {
        throw CredentialStoreError("Credential store prompt could not be listened to");
    }
    // The service that showed the prompt is the only one that can answer it.
    auto* watcher = new QDBusServiceWatcher(latin(secret_service_call::serviceName), _bus,
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] { _end(Outcome::serviceLeft); });
    _answerTimer->start();
}

void SecretPrompt::_dismiss()
{
    _bus.send(QDBusMessage::createMethodCall(latin(secret_service_call::serviceName), _prompt.path(),
                                             latin(promptInterface), QStringLiteral("Dismiss")));
    _end(Outcome::unanswered);
}

void SecretPrompt::_completed(bool isDismissed, const QDBusVariant& result)
{
    _end(isDismissed ? Outcome::dismissed : Outcome::completed, result);
}

// The first ending counts: a prompt dismissed for want of an answer may still
// report its dismissal.
void SecretPrompt::_end(Outcome outcome, const QDBusVariant& result)
{
    if (_answer.has_value()) {
        return;
    }
    _answerTimer->stop();
    _answer = Answer{outcome, result};
    emit ended();
}
