#include "pos/providers/printer_topology_start.h"

#include "core/config/terminal_config_service.h"
#include "core/state/provider_container.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/printer_topology_notifier.h"

#include <QDebug>

#include <exception>

PrinterTopologyStarter::PrinterTopologyStarter(ProviderContainer& container, QObject* parent)
    : QObject(parent)
    , _container(container)
{
    TerminalConfigService& config = container.read(terminalConfigServiceProvider);
    connect(&config, &TerminalConfigService::changed, this, [this, &config](TerminalConfigService::Changes what) {
        if (!what.testAnyFlags(TerminalConfigService::Change::tenant | TerminalConfigService::Change::station)) {
            return;
        }
        _container.invalidate(printerTopologyProvider);
        if (!config.hasTenant()) {
            return;
        }
        if (_hasStarted) {
            _rebuild();
        } else if (!_signIn) {
            _watchSignIn();
        }
    });
    if (config.hasTenant()) {
        _watchSignIn();
    }
}

void PrinterTopologyStarter::_watchSignIn()
{
    AuthNotifier& auth = _container.read(authProvider);
    _signIn = connect(&auth, &NotifierBase::changed, this, [this, &auth] { _startOnSession(auth); });
    _startOnSession(auth);
}

void PrinterTopologyStarter::_startOnSession(const AuthNotifier& auth)
{
    if (!auth.state().session) {
        return;
    }
    disconnect(_signIn);
    _hasStarted = true;
    _rebuild();
}

void PrinterTopologyStarter::_rebuild()
{
    try {
        _container.read(printerTopologyProvider);
    } catch (const std::exception& error) {
        qWarning().noquote() << QStringLiteral(
                                    "⚠️ [PrinterTopologyNotifier]: the printer topology could not start: ")
                + QString::fromUtf8(error.what());
    }
}
