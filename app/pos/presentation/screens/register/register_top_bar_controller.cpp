/*
 * Derives the top bar's state from the register's notifiers and runs the settings sync. A change
 * in any of the connected sources leads to _refresh, which rebuilds the whole state rather than
 * patching it. syncSettings goes through the same path by way of _setSyncing, so the busy flag
 * survives refreshes that arrive during a sync.
 */
#include "pos/presentation/screens/register/register_top_bar_controller.h"

#include "core/config/terminal_config_service.h"
#include "engine/while_alive.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/connectivity_provider.h"
#include "pos/providers/orders_notifier.h"
#include "pos/providers/shift_notifier.h"
#include "pos/providers/station_coordinator.h"
#include "pos/services/outbox_sync_service.h"

#include <QPointer>

#include <exception>

namespace {

// Rethrowing is the way to get at the text inside an exception_ptr; anything not derived from
// std::exception gives a fixed text.
QString textOf(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

RegisterTopBarController::RegisterTopBarController(Sources sources, QObject* parent)
    : Notifier<RegisterTopBarState>({}, parent)
    , _sources(sources)
{
    connect(&_sources.auth, &NotifierBase::changed, this, &RegisterTopBarController::_refresh);
    connect(&_sources.terminal, &TerminalConfigService::changed, this, &RegisterTopBarController::_refresh);
    connect(&_sources.shift, &NotifierBase::changed, this, &RegisterTopBarController::_refresh);
    connect(&_sources.unpaidOrders, &NotifierBase::changed, this, &RegisterTopBarController::_refresh);
    connect(&_sources.outbox, &NotifierBase::changed, this, &RegisterTopBarController::_refresh);
    connect(&_sources.connectivity, &NotifierBase::changed, this, &RegisterTopBarController::_refresh);
    _refresh();
}

QCoro::Task<std::optional<RegisterNotice>> RegisterTopBarController::syncSettings()
{
    // A second call during a run gets no notice; the first one reports the result.
    if (_isSyncingSettings) {
        co_return std::nullopt;
    }
    _setSyncing(true);
    std::exception_ptr failure;
    try {
        co_await whileAlive(this, _sources.station.refreshCurrentStation());
    } catch (const OwnerGone&) {
        // Rethrown ahead of the catch-all: the controller is gone, so _setSyncing and the members
        // must not be touched.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // The failure is kept until here so that both outcomes clear the flag before the notice is
    // returned.
    _setSyncing(false);
    if (failure) {
        co_return RegisterNotice{RegisterTopBarModel::syncSettingsFailedPrefix + textOf(failure), true};
    }
    co_return RegisterNotice{RegisterTopBarModel::syncSettingsDone, false};
}

void RegisterTopBarController::_refresh()
{
    const RegisterTopBarSources sources{_sources.auth.state(),          _sources.terminal.activeTerminalName(),
                                        _sources.terminal.terminalId(), _sources.terminal.tenantHost(),
                                        _sources.shift.state(),         _sources.unpaidOrders.state(),
                                        _sources.outbox.state(),        _sources.connectivity.state()};
    setState(RegisterTopBarModel::stateFor(sources, _isSyncingSettings));
}

void RegisterTopBarController::_setSyncing(bool isSyncing)
{
    // The flag must change before _refresh, which passes it to stateFor.
    _isSyncingSettings = isSyncing;
    _refresh();
}
