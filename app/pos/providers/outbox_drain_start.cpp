#include "pos/providers/outbox_drain_start.h"

#include "core/config/terminal_config_service.h"
#include "core/state/provider_container.h"
#include "core/utils/detached_task.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/orders_notifier.h"
#include "pos/providers/outbox_sync_provider.h"
#include "pos/services/outbox_sync_service.h"

#include <QDebug>

#include <exception>

static void warn(const QString& text, const std::exception& error)
{
    qWarning().noquote()
        << QStringLiteral("⚠️ [OutboxSyncService]: %1: %2").arg(text, QString::fromUtf8(error.what()));
}

void followDrainWithOrdersHub(OutboxSyncService& service, ProviderContainer& container)
{
    QObject::connect(&service, &OutboxSyncService::ordersRefreshRequested, &service, [&container] {
        if (OrdersNotifier* hub = container.find(ordersProvider)) {
            runDetached(hub->refreshOrders(true), QStringLiteral("OutboxSyncService"));
        }
    });
}

OutboxDrainStarter::OutboxDrainStarter(ProviderContainer& container, QObject* parent)
    : QObject(parent)
    , _container(container)
{
    TerminalConfigService& config = container.read(terminalConfigServiceProvider);
    if (config.hasTenant()) {
        _watchSignIn();
        return;
    }
    _pairing = connect(&config, &TerminalConfigService::changed, this, [this, &config] {
        if (config.hasTenant()) {
            disconnect(_pairing);
            _watchSignIn();
        }
    });
}

void OutboxDrainStarter::_watchSignIn()
{
    AuthNotifier& auth = _container.read(authProvider);
    _signIn = connect(&auth, &NotifierBase::changed, this, [this, &auth] { _startOnSession(auth); });
    _startOnSession(auth);
}

void OutboxDrainStarter::_startOnSession(const AuthNotifier& auth)
{
    if (!auth.state().session) {
        return;
    }
    disconnect(_signIn);
    try {
        _container.read(outboxSyncServiceProvider);
    } catch (const std::exception& error) {
        warn(QStringLiteral("the drain could not start"), error);
    }
}
