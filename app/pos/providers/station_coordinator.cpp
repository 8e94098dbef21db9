/*
 * Runs the two sequences that bring the register's state holders in line with a station: a switch,
 * which empties the cart, and a refresh, which keeps it. Both feed the bootstrap to the settings
 * before reading order-type defaults back from them, then load the catalogue and end in the same
 * shift and customer reload. Calls awaited on other holders are tied to the coordinator's life by
 * whileAlive; customer and printer loading run detached, so neither sequence waits for them.
 */
#include "pos/providers/station_coordinator.h"

#include "core/api/api_exception.h"
#include "core/state/provider_container.h"
#include "core/utils/detached_task.h"
#include "engine/while_alive.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/catalog_notifier.h"
#include "pos/providers/customer_notifier.h"
#include "pos/providers/pos_settings_notifier.h"
#include "pos/providers/printer_topology_notifier.h"
#include "pos/providers/repository_providers.h"
#include "pos/providers/shift_notifier.h"
#include "pos/repositories/outbox_repository.h"

namespace {

const QString source = QStringLiteral("StationCoordinator");
const QString dineIn = QStringLiteral("dinein");
const QString collection = QStringLiteral("collection");
const QString delivery = QStringLiteral("delivery");

// A bootstrap with no tax entry, or one that is not an object, leaves the cart's tax as it was.
void applyTaxOf(const Json& bootstrap, CartNotifier& cart)
{
    const auto tax = bootstrap.find("tax");
    if (tax != bootstrap.end() && tax->is_object()) {
        cart.setTaxFromBootstrap(*tax);
    }
}

} // namespace

StationCoordinator::StationCoordinator(ProviderContainer& container, QObject* parent)
    : QObject(parent)
    , _container(container)
{
}

QCoro::Task<> StationCoordinator::switchStationAndRefresh(AvailableLocation location, AvailableTerminal terminal)
{
    co_await _refuseWhileOutboxWaits();
    auto switching =
        whileAlive(this,
                   _container.read(authProvider)
                       .switchStation(location.id, std::move(location.name), std::move(terminal.name), terminal.id));
    const Json bootstrap = co_await std::move(switching);
    // The settings go before the cart because the order type chosen below is read from them. A
    // throw here also leaves the old cart uncleared.
    _container.read(posSettingsProvider).updateFromBootstrap(bootstrap);
    CartNotifier& cart = _container.read(cartProvider);
    cart.clearCart();
    applyTaxOf(bootstrap, cart);
    _applyOrderTypeOfNewStation(cart);
    co_await whileAlive(this, _container.read(catalogProvider).loadCatalog());
    co_await _reloadShiftAndCustomers();
}

QCoro::Task<> StationCoordinator::refreshCurrentStation()
{
    co_await whileAlive(this, _container.read(authProvider).reloadStaff());
    // Without a bootstrap the settings, order type and tax stay as they are and the refresh goes
    // on to the catalogue. The shared pointer is copied, so the document outlives a change of the
    // sign-in state during this block.
    if (const std::shared_ptr<const Json> bootstrap = _container.read(authProvider).state().bootstrapData) {
        PosSettingsNotifier& settings = _container.read(posSettingsProvider);
        settings.updateFromBootstrap(*bootstrap);
        CartNotifier& cart = _container.read(cartProvider);
        const QString defaultOrderType = settings.state().defaultOrderType;
        // A cart with items keeps the order type it was rung up under; the default replaces it
        // only while the cart is empty.
        if (cart.isCartEmpty() && !defaultOrderType.isEmpty()) {
            cart.setOrderType(defaultOrderType);
        }
        applyTaxOf(*bootstrap, cart);
    }
    co_await whileAlive(this, _container.read(catalogProvider).reloadCatalog());
    co_await _reloadShiftAndCustomers();
    // The back end answered: a terminal that started without its printers
    // gets them now.
    if (PrinterTopologyNotifier* printers = _container.find(printerTopologyProvider)) {
        runDetached(printers->loadIfNoneHeld(), source);
    }
}

QCoro::Task<> StationCoordinator::_refuseWhileOutboxWaits()
{
    // One waiting record is enough to refuse. With 3 waiting, the message reads "Cannot switch
    // station: 3 offline record(s) pending sync", and the throw leaves switchStationAndRefresh
    // before the sign-in state is touched.
    const int pending = co_await whileAlive(this, _container.read(outboxRepositoryProvider).getPendingCount());
    if (pending > 0) {
        throw ApiException(pendingOutboxCode,
                           QStringLiteral("Cannot switch station: %1 offline record(s) pending "
                                          "sync. Please reconnect to the internet to flush "
                                          "orders first.")
                               .arg(pending));
    }
}

void StationCoordinator::_applyOrderTypeOfNewStation(CartNotifier& cart)
{
    const PosSettingsModel& settings = _container.read(posSettingsProvider).state();
    if (!settings.defaultOrderType.isEmpty()) {
        // A default set for the branch wins whatever the cart held. With no default, only a
        // dine-in cart at a branch without dine-in changes, to collection if offered, else
        // delivery; a cart already on collection keeps it.
        cart.setOrderType(settings.defaultOrderType);
    } else if (cart.state().orderType == dineIn && !settings.hasDinein) {
        cart.setOrderType(settings.hasCollection ? collection : delivery);
    }
}

QCoro::Task<> StationCoordinator::_reloadShiftAndCustomers()
{
    // The shift check never fails, so a back end that cannot answer does not keep the customer
    // prefetch from starting.
    co_await whileAlive(this, _container.read(shiftProvider).checkCurrentShift());
    runDetached(_container.read(customerProvider).prefetchCustomers(), source);
}

const Provider<StationCoordinator> stationCoordinatorProvider{
    "stationCoordinatorProvider",
    [](ProviderContainer& container) { return std::make_unique<StationCoordinator>(container); }};
