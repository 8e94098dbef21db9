#include "pos/providers/printer_dispatch_provider.h"

#include "core/config/terminal_config_service.h"
#include "core/state/provider_container.h"
#include "engine/while_alive.h"
#include "pos/providers/catalog_notifier.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/pos_settings_notifier.h"
#include "pos/providers/printer_discovery_notifier.h"
#include "pos/providers/printer_topology_notifier.h"
#include "pos/services/printer/dispatch/print_environment.h"
#include "pos/services/printer/dispatch/printer_failure_presenter.h"
#include "pos/services/printer/dispatch/printer_order_dispatcher.h"
#include "pos/services/printer/thermal_logo_service.h"

#include <QPointer>

namespace {

QCoro::Task<> loaded(PrinterTopologyNotifier& notifier)
{
    co_await notifier.firstLoad();
}

// A QObject, so that a print waiting for the printers' first load never
// resumes into an environment dropped with its container (at quit) meanwhile.
class ContainerPrintEnvironment : public QObject, public PrintEnvironment {
public:
    explicit ContainerPrintEnvironment(ProviderContainer& container)
        : _container(container)
    {
    }

    QCoro::Task<PrinterTopologyState> topology() override
    {
        // A topology dropped by a new pairing or station while its first load
        // ran is replaced by the one built for the new terminal.
        for (;;) {
            PrinterTopologyNotifier& notifier = _container.read(printerTopologyProvider);
            const QPointer<PrinterTopologyNotifier> alive(&notifier);
            co_await whileAlive(this, loaded(notifier));
            if (alive) {
                co_return alive->state();
            }
        }
    }

    PosSettingsModel settings() const override { return _container.read(posSettingsProvider).state(); }

    const TerminalConfigService& terminalConfig() const override
    {
        return _container.read(terminalConfigServiceProvider);
    }

    // Reading the catalogue never builds it: a print does not start a menu load.
    QList<MenuItem> menuItems() const override
    {
        const CatalogNotifier* catalog = _container.find(catalogProvider);
        return catalog != nullptr ? catalog->state().menus : QList<MenuItem>{};
    }

    PrinterFailurePresenter& failurePresenter() override { return _container.read(printerFailurePresenterProvider); }

private:
    ProviderContainer& _container;
};

} // namespace

const StartupBoundProvider<PrinterFailurePresenter> printerFailurePresenterProvider{"printerFailurePresenterProvider"};

const Provider<ThermalLogoService> thermalLogoServiceProvider{
    "thermalLogoServiceProvider", [](ProviderContainer&) { return std::make_unique<ThermalLogoService>(); }};

const Provider<PrintEnvironment> printEnvironmentProvider{
    "printEnvironmentProvider",
    [](ProviderContainer& container) { return std::make_unique<ContainerPrintEnvironment>(container); }};

const Provider<PrinterOrderDispatcher> printerOrderDispatcherProvider{
    "printerOrderDispatcherProvider", [](ProviderContainer& container) {
        return std::make_unique<PrinterOrderDispatcher>(
            container.read(printerDiscoveryServiceProvider), container.read(thermalLogoServiceProvider),
            container.read(printEnvironmentProvider), container.read(clockProvider));
    }};
