/*
 * Builds a register that is ready to take payment and gives the checkout tests ways to change it
 * and to read back the outcome. The constructor loads the bootstrap data, feeds it to the settings
 * and the cart, caches two customers, signs in a staff member and opens a shift, in that order and
 * waiting where a notifier settles later. Tests then shape the ticket, settings and connectivity
 * through the helpers, and either open a stage controller or take the bare settle services. The
 * last few functions read the results from the local database and from the requests the scripted
 * back end recorded.
 */
#include "checkout_fixture.h"

#include "core/models/customer_model.h"
#include "core/models/menu_item.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/connectivity_provider.h"
#include "pos/providers/orders_notifier.h"
#include "pos/providers/pos_settings_notifier.h"
#include "pos/providers/repository_providers.h"
#include "pos/providers/settled_sale_prints_provider.h"
#include "pos/providers/shift_notifier.h"
#include "pos/repositories/auth_repository.h"
#include "pos/repositories/local_customer_repository.h"
#include "pos/repositories/local_settings_repository.h"
#include "support/await.h"
#include "support/wait_until.h"

namespace test {

CheckoutFixture::CheckoutFixture(Clock* realTimers, ShiftOpening shiftOpening)
{
    // The overrides come before the first read, so what the reads below build gets the
    // replacements.
    if (realTimers != nullptr) {
        container().overrideWithValue<Clock>(clockProvider, *realTimers);
    }
    container().overrideWithValue(connectivityClientProvider, _connectivityClient);
    _bootstrap = await(read(authRepositoryProvider).getBootstrap());
    await(read(localSettingsRepositoryProvider).cacheBootstrap(_bootstrap, 12));
    read(posSettingsProvider).updateFromBootstrap(_bootstrap);
    read(cartProvider).setTaxFromBootstrap(_bootstrap.at("tax"));
    await(read(localCustomerRepositoryProvider)
              .cacheCustomers({CustomerModel::fromJson(imran()), CustomerModel::fromJson(ayesha())}));
    AuthNotifier& auth = read(authProvider);
    // The staff list arrives through the notifier, and first() needs a non-empty list, so the wait
    // has to precede the selection.
    EXPECT_TRUE(waitUntil(&auth, &NotifierBase::changed, [&auth] { return !auth.state().availableStaff.isEmpty(); }));
    auth.selectStaff(auth.state().availableStaff.first());
    if (shiftOpening == ShiftOpening::localOnly) {
        // Queued before openShift, whose POST is meant to consume it. Opening is still expected to
        // return true: the shift then exists on this terminal only.
        _backend.queueReply(QStringLiteral("POST"), QStringLiteral("/shifts"), ScriptedReply{.status = 503});
    }
    EXPECT_TRUE(await(read(shiftProvider).openShift(5000)));
    // Settling takes the connectivity notifier, so a test must not begin while its phase is still
    // undecided.
    ConnectivityStatusNotifier& connectivity = read(connectivityStatusProvider);
    EXPECT_TRUE(waitUntil(&connectivity, &NotifierBase::changed,
                          [&connectivity] { return connectivity.state().phase == ConnectivityStatus::Phase::known; }));
    // Last on purpose: the set-up sends requests of its own, and tests count requests from zero.
    _backend.clearRequests();
}

CheckoutFixture::~CheckoutFixture()
{
    // A null result means there is no orders notifier to wait for. The outcome of the wait is
    // dropped, so running out of time here does not fail the test.
    if (OrdersNotifier* orders = container().find(ordersProvider)) {
        waitUntil(orders, &NotifierBase::changed, [orders] { return !orders->state().isRefreshing; });
    }
}

Json CheckoutFixture::imran()
{
    // The limit less the balance leaves 5000 - 1250 = 3750 of available credit, the figure that
    // the over-limit messages in the tests quote.
    return Json{
        {"id", 501},           {"first_name", "Imran"},  {"name", "Imran Qureshi"},      {"telephone", "03001234567"},
        {"tab_enabled", true}, {"credit_limit", 5000.0}, {"current_tab_balance", 1250.0}};
}

Json CheckoutFixture::ayesha()
{
    return Json{{"id", 502},
                {"first_name", "Ayesha"},
                {"name", "Ayesha Malik"},
                {"telephone", "03214567890"},
                {"tab_enabled", false},
                {"credit_limit", 0.0},
                {"current_tab_balance", 0.0}};
}

void CheckoutFixture::add(const MenuItem& item, qint64 quantity)
{
    read(cartProvider).addItem(item, {}, std::nullopt, quantity);
}

void CheckoutFixture::setSetting(const char* key, Json value)
{
    // The change is made in the fixture's own copy of the bootstrap and the whole copy is
    // published again, so settings changed earlier in a test stay changed until they are set back.
    // The bootstrap cached by the constructor is not rewritten.
    _bootstrap["settings"][key] = std::move(value);
    read(posSettingsProvider).updateFromBootstrap(_bootstrap);
}

void CheckoutFixture::goOffline()
{
    // Cutting the back end and reporting no link only start the change. The wait below holds the
    // caller until the notifier says offline, so that a settle started right afterwards takes the
    // offline path.
    disconnectBackend();
    _monitor.setLinkTypes({QStringLiteral("none")});
    ConnectivityStatusNotifier& connectivity = read(connectivityStatusProvider);
    EXPECT_TRUE(
        waitUntil(&connectivity, &NotifierBase::changed, [&connectivity] { return !connectivity.state().isOnline; }));
}

CheckoutSettleServices CheckoutFixture::settleServices(ManagerAuthoriser& managers)
{
    // The authoriser stays the caller's and has to live as long as the services are used. The last
    // entry captures the fixture, so the services must not outlive it either.
    return CheckoutSettleServices{read(cartProvider),
                                  read(posSettingsProvider),
                                  read(authProvider),
                                  read(shiftProvider),
                                  read(connectivityStatusProvider),
                                  read(orderRepositoryProvider),
                                  read(clockProvider),
                                  managers,
                                  [this](CustomerKhataOtpRequest request) { return _approvals.askCustomer(request); }};
}

std::unique_ptr<CheckoutDrawerController> CheckoutFixture::openStage()
{
    // The services are built from *managers before the pointer is moved into the controller.
    // Moving a unique_ptr leaves the object at its address, so a reference to it stays valid after
    // the handover.
    std::unique_ptr<ManagerAuthoriser> managers = _approvals.authoriser();
    CheckoutDrawerController::Services services{read(cartProvider), read(ordersProvider),
                                                read(settledSalePrintsProvider), settleServices(*managers),
                                                [this] { ++_leavesForPinPad; }};
    auto stage = std::make_unique<CheckoutDrawerController>(std::move(services), std::move(managers),
                                                            [this](const CheckoutResult& result) {
                                                                // The result is stored first and the cart emptied
                                                                // after it, so a test that looks at the cart after a
                                                                // completed sale finds no ticket.
                                                                _completed.push_back(result);
                                                                read(cartProvider).clearCart();
                                                            });
    stage->open();
    return stage;
}

double CheckoutFixture::drawer()
{
    // The highest id is the shift opened last. Without a row the chained defaults give 0, which
    // looks the same as an empty drawer.
    return rows(QStringLiteral("SELECT current_cash FROM local_shifts ORDER BY id DESC LIMIT 1"))
        .value(0)
        .value(QStringLiteral("current_cash"))
        .toDouble();
}

double CheckoutFixture::balance(qint64 customerId)
{
    // Reads the locally cached customer, not the back end. An unknown id yields the balance of a
    // default CustomerModel instead of a failure.
    return await(read(localCustomerRepositoryProvider).getCustomerById(customerId))
        .value_or(CustomerModel())
        .currentTabBalance;
}

QList<RecordedRequest> CheckoutFixture::orderRequests() const
{
    // Creations come first and settlements after them, so the list is not in sending order when a
    // test causes both.
    QList<RecordedRequest> orders = _backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/orders"));
    orders.append(_backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/orders/*/settle")));
    return orders;
}

} // namespace test
