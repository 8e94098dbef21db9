/*
 * Turns the monitor's reports into one ConnectivityStatus. The constructor subscribes and starts a
 * single check; until that check answers, _onChange queues reports, and afterwards it publishes
 * them directly. A failed check sets _hasFailed, after which reports are ignored.
 */
#include "pos/providers/connectivity_provider.h"

#include "core/platform/connectivity_client.h"
#include "core/state/provider_container.h"
#include "core/utils/detached_task.h"
#include "engine/while_alive.h"

#include <QDebug>

#include <exception>
#include <optional>
#include <utility>

ConnectivityStatusNotifier::ConnectivityStatusNotifier(ConnectivityClient& monitor, QObject* parent)
    : Notifier<ConnectivityStatus>(ConnectivityStatus{}, parent)
    , _monitor(monitor)
{
    // Connected before the check starts, so a change reported while the check runs is queued and
    // not missed.
    connect(&_monitor, &ConnectivityClient::connectivityChanged, this, &ConnectivityStatusNotifier::_onChange);
    runDetached(_start(), QStringLiteral("ConnectivityStatusNotifier"));
}

QCoro::Task<> ConnectivityStatusNotifier::_start()
{
    std::optional<QStringList> linkTypes;
    QString failure;
    try {
        linkTypes = co_await whileAlive(this, _monitor.checkConnectivity());
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!linkTypes) {
        qWarning().noquote()
            << QStringLiteral("⚠️ [ConnectivityStatusNotifier]: the reachability monitor failed: %1").arg(failure);
        _hasFailed = true;
        // Queued reports are dropped, so the failed status stays the last one published.
        _earlyChanges.clear();
        setState(ConnectivityStatus::failure(failure));
        co_return;
    }
    _hasFirstResult = true;
    setState(ConnectivityStatus::fromLinkTypes(*linkTypes));
    // Replayed in order of arrival after the check's answer. If the check says wifi and mobile was
    // reported meanwhile, wifi is published first and mobile remains as the current status.
    const QList<QStringList> early = std::exchange(_earlyChanges, {});
    for (const QStringList& change : early) {
        setState(ConnectivityStatus::fromLinkTypes(change));
    }
}

void ConnectivityStatusNotifier::_onChange(const QStringList& linkTypes)
{
    if (_hasFailed) {
        return;
    }
    if (!_hasFirstResult) {
        _earlyChanges.append(linkTypes);
        return;
    }
    setState(ConnectivityStatus::fromLinkTypes(linkTypes));
}

const StartupBoundProvider<ConnectivityClient> connectivityClientProvider{"connectivityClientProvider"};

const Provider<ConnectivityStatusNotifier> connectivityStatusProvider{
    "connectivityStatusProvider", [](ProviderContainer& container) {
        return std::make_unique<ConnectivityStatusNotifier>(container.read(connectivityClientProvider));
    }};
