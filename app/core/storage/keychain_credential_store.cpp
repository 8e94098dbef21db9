#include "core/storage/keychain_credential_store.h"

#include <QCryptographicHash>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QStandardPaths>
#include <QStringList>

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#include <memory>
#include <optional>

namespace {

constexpr auto secretServiceName = "org.freedesktop.secrets";

// A watcher is resumed from inside its own signal; deleting it there is
// unsafe, so it goes with the next turn of the loop.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

bool meansNoBackend(QKeychain::Error error)
{
    return error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented;
}

template <typename Job> Job* newJob(const QString& serviceName, const QString& key)
{
    auto* job = new Job(serviceName);
    job->setAutoDelete(false);
    job->setKey(key);
    return job;
}

// What a job said when it ended.
struct JobOutcome {
    bool isFinished = false;
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QString text;
};

// One QtKeychain job, queued as this is made. What it says at its end is kept
// here, so it may end before anyone waits for it. Given up while it runs, it is
// left to end and then deletes itself: QtKeychain calls back into a job until it
// has ended. An ended job goes with the next turn of the loop: its waiter
// resumes from inside the job's own signal.
class JobRun {
public:
    explicit JobRun(QKeychain::Job* job)
        : _job(job)
        , _outcome(std::make_shared<JobOutcome>())
    {
        // Connected before anything waits, so the outcome is copied by the
        // time a waiter resumes.
        QObject::connect(job, &QKeychain::Job::finished, job, [outcome = _outcome](QKeychain::Job* ended) {
            outcome->isFinished = true;
            outcome->error = ended->error();
            outcome->errorString = ended->errorString();
            if (const auto* read = qobject_cast<const QKeychain::ReadPasswordJob*>(ended)) {
                outcome->text = read->textData();
            }
        });
        job->start();
    }
    JobRun(const JobRun&) = delete;
    JobRun& operator=(const JobRun&) = delete;

    ~JobRun()
    {
        if (_outcome->isFinished) {
            _job->deleteLater();
        } else {
            QObject::connect(_job, &QKeychain::Job::finished, _job, &QObject::deleteLater);
        }
    }

    // Waits for the end and turns a failure into an exception. `EntryNotFound`
    // is left to the caller: it is no failure for a read or a removal.
    QCoro::Task<JobOutcome> finished(const char* what) const
    {
        if (!_outcome->isFinished) {
            co_await qCoro(_job, &QKeychain::Job::finished);
        }
        const JobOutcome outcome = *_outcome;
        if (meansNoBackend(outcome.error)) {
            throw CredentialStoreUnavailable(outcome.errorString.toStdString());
        }
        if (outcome.error != QKeychain::NoError && outcome.error != QKeychain::EntryNotFound) {
            throw CredentialStoreError(QStringLiteral("Credential store could not %1 \"%2\": %3")
                                           .arg(QString::fromLatin1(what), _job->key(), outcome.errorString)
                                           .toStdString());
        }
        co_return outcome;
    }

private:
    QKeychain::Job* _job;
    std::shared_ptr<JobOutcome> _outcome;
};

QCoro::Task<QDBusMessage> callBus(QDBusConnection bus, QString method, QVariantList arguments)
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), method);
    message.setArguments(arguments);
    std::unique_ptr<QDBusPendingCallWatcher, DeleteLater> watcher(new QDBusPendingCallWatcher(bus.asyncCall(message)));
    co_await qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
    co_return watcher->reply();
}

} // namespace

QString KeychainCredentialStore::serviceNameForDataFolder()
{
    return serviceNameForDataFolder(qEnvironmentVariable("XDG_DATA_HOME"),
                                    QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

QString KeychainCredentialStore::serviceNameForDataFolder(const QString& dataHome, const QString& appDataFolder)
{
    const QString defaultName = QString::fromLatin1(defaultServiceName);
    if (dataHome.isEmpty() || QDir(dataHome) == QDir(QDir::homePath() + QStringLiteral("/.local/share"))) {
        return defaultName;
    }
    const QByteArray digest =
        QCryptographicHash::hash(QDir::cleanPath(appDataFolder).toUtf8(), QCryptographicHash::Sha256);
    return defaultName + QLatin1Char('.') + QString::fromLatin1(digest.toHex().left(16));
}

KeychainCredentialStore::KeychainCredentialStore(QString serviceName, QDBusConnection bus)
    : _serviceName(std::move(serviceName))
    , _bus(std::move(bus))
{
}

QCoro::Task<std::optional<QString>> KeychainCredentialStore::read(QString key)
{
    // Queued before the store's first look for a Secret Service on the bus, so
    // that the first read of a run waits for the two side by side, not one
    // after the other. Where the look finds none, the read is left to end.
    std::optional<JobRun> run;
    if (_hasBackend.value_or(true) && _bus.isConnected()) {
        run.emplace(newJob<QKeychain::ReadPasswordJob>(_serviceName, key));
    }
    co_await _requireBackend();
    const JobOutcome outcome = co_await run->finished("read");
    if (outcome.error == QKeychain::EntryNotFound) {
        co_return std::nullopt;
    }
    co_return outcome.text;
}

QCoro::Task<> KeychainCredentialStore::write(QString key, QString value)
{
    co_await _requireBackend();
    auto* job = newJob<QKeychain::WritePasswordJob>(_serviceName, key);
    job->setTextData(value);
    const JobRun run(job);
    co_await run.finished("write");
}

QCoro::Task<> KeychainCredentialStore::remove(QString key)
{
    co_await _requireBackend();
    const JobRun run(newJob<QKeychain::DeletePasswordJob>(_serviceName, key));
    co_await run.finished("remove");
}

QCoro::Task<> KeychainCredentialStore::_requireBackend()
{
    if (!_hasBackend.has_value()) {
        _hasBackend = co_await _hasSecretService();
    }
    if (!*_hasBackend) {
        throw CredentialStoreUnavailable("No Secret Service on the session bus");
    }
}

QCoro::Task<bool> KeychainCredentialStore::_hasSecretService()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // QtKeychain reports a missing Secret Service only as a generic error, so
    // look for it on the bus: running now, or started on demand by the bus.
    if (!_bus.isConnected()) {
        co_return false;
    }
    QVariantList nameArgument;
    nameArgument.append(QString::fromLatin1(secretServiceName));
    const QDBusMessage owner = co_await callBus(_bus, QStringLiteral("NameHasOwner"), nameArgument);
    if (owner.type() == QDBusMessage::ReplyMessage && owner.arguments().value(0).toBool()) {
        co_return true;
    }
    const QDBusMessage activatable = co_await callBus(_bus, QStringLiteral("ListActivatableNames"), QVariantList());
    co_return activatable.type()
        == QDBusMessage::ReplyMessage&& activatable.arguments().value(0).toStringList().contains(
            QString::fromLatin1(secretServiceName));
#else
    co_return true;
#endif
}
