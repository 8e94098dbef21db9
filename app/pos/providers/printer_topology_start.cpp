/*
 * Ties the life of the printer topology to the terminal's configuration and link. A new tenant or
 * station discards the topology and, once someone has signed in and a tenant is set, builds it
 * again at once. A staff change that leaves a staff id builds a missing topology or retries an
 * empty one, while a link known to be online only retries one that already exists.
 */
#include "pos/providers/printer_topology_start.h"

#include "core/config/terminal_config_service.h"
#include "core/state/provider_container.h"
#include "core/utils/detached_task.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/connectivity_provider.h"
#include "pos/providers/printer_topology_notifier.h"

#include <QDebug>

#include <exception>

static const QString source = QStringLiteral("PrinterTopologyNotifier");

PrinterTopologyStarter::PrinterTopologyStarter(ProviderContainer& container, QObject* parent)
    : QObject(parent)
    , _container(container)
{
    // Sign-ins are followed on the terminal's configuration, which every
    // sign-in, online or offline, writes: it outlives the sign-in state,
    // which is built afresh for a new pairing.
    TerminalConfigService& config = container.read(terminalConfigServiceProvider);
    // One signal can carry several changes. The topology is invalidated first, so a sign-in in the
    // same signal meets the new one.
    connect(&config, &TerminalConfigService::changed, this, [this, &config](TerminalConfigService::Changes what) {
        if (what.testAnyFlags(TerminalConfigService::Change::tenant | TerminalConfigService::Change::station)) {
            _container.invalidate(printerTopologyProvider);
            if (_hasStarted && config.hasTenant()) {
                _rebuild();
            }
        }
        if (what.testFlag(TerminalConfigService::Change::staff) && config.staffId()) {
            _onSignIn();
        }
    });
    ConnectivityStatusNotifier& link = container.read(connectivityStatusProvider);
    connect(&link, &NotifierBase::changed, this, [this, &link] {
        if (!link.state().isKnownOnline()) {
            return;
        }
        // Without a topology there is nothing to retry: the first sign-in builds it.
        if (PrinterTopologyNotifier* topology = _container.find(printerTopologyProvider)) {
            _loadIfNoneHeld(*topology);
        }
    });
}

void PrinterTopologyStarter::_onSignIn()
{
    _hasStarted = true;
    if (PrinterTopologyNotifier* topology = _container.find(printerTopologyProvider)) {
        _loadIfNoneHeld(*topology);
    } else {
        _rebuild();
    }
}

void PrinterTopologyStarter::_loadIfNoneHeld(PrinterTopologyNotifier& topology)
{
    runDetached(topology.loadIfNoneHeld(), source);
}

void PrinterTopologyStarter::_rebuild()
{
    try {
        // Read for its effect alone, since building starts the load. A builder that throws is
        // logged and does not unwind into the signal that led here.
        _container.read(printerTopologyProvider);
    } catch (const std::exception& error) {
        qWarning().noquote() << QStringLiteral(
                                    "⚠️ [PrinterTopologyNotifier]: the printer topology could not start: ")
                + QString::fromUtf8(error.what());
    }
}
