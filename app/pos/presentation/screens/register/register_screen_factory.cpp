/*
 * Builds the register page and binds its buttons, catalogue, ticket panel and sheets to the
 * notifiers and entries kept in a ProviderContainer. makeRegisterScreen creates the top bar
 * controller first, then the tap actions, then the page, and last fills a shared handle through
 * which the actions find the page. Catalogue and ticket panel come from factories handed to the
 * page; each call makes a new view with its own controller, while the cart behind them is shared.
 * The lambdas keep plain pointers or references into the container, so it must outlive the page
 * and the tasks started from it.
 */
#include "pos/presentation/screens/register/register_screen_factory.h"

#include "core/state/provider_container.h"
#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "pos/presentation/screens/register/cart_panel_view.h"
#include "pos/presentation/screens/register/catalog_grid_view.h"
#include "pos/presentation/screens/register/custom_item_dialog.h"
#include "pos/presentation/screens/register/display_preferences_sheet.h"
#include "pos/presentation/screens/register/modifier_picker_sheet.h"
#include "pos/presentation/screens/register/register_screen.h"
#include "pos/presentation/screens/register/upsell_affinity_bar.h"
#include "pos/presentation/screens/root/screen_entries.h"
#include "pos/presentation/screens/root/start_routes.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/catalog_notifier.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/connectivity_provider.h"
#include "pos/providers/customer_notifier.h"
#include "pos/providers/orders_notifier.h"
#include "pos/providers/outbox_sync_provider.h"
#include "pos/providers/pos_settings_notifier.h"
#include "pos/providers/printer_dispatch_provider.h"
#include "pos/providers/repository_providers.h"
#include "pos/providers/shift_notifier.h"
#include "pos/providers/station_coordinator.h"
#include "pos/providers/ui_scale_notifier.h"
#include "pos/providers/upsell_recommendations_notifier.h"
#include "pos/services/outbox_sync_service.h"
#include "ui/navigator.h"
#include "ui/page_route.h"
#include "ui/route.h"
#include "ui/snack_bar.h"

#include <QPointer>

#include <memory>

namespace {

// How long the notice of a finished settings sync stays up; a failed one stays for
// SnackBar::standardDuration.
constexpr std::chrono::milliseconds syncDoneNoticeTime{2000};
const QString source = QStringLiteral("RegisterScreen");

using ScreenRef = std::shared_ptr<QPointer<QWidget>>;

// Runs the settings sync and then shows its outcome on the page. What is needed after the wait is
// passed by value, so it lives in the coroutine's frame; `clock` is a bare pointer whose target
// must last until the sync ends.
QCoro::Task<> syncSettingsAndTell(QPointer<RegisterTopBarController> controller, ScreenRef screen, const Clock* clock)
{
    if (!controller) {
        co_return;
    }
    const std::optional<RegisterNotice> notice = co_await controller->syncSettings();
    // Read only after the wait: the page may have been destroyed meanwhile, and the QPointer is
    // then null.
    QWidget* shown = *screen;
    if (!notice || shown == nullptr || !Route::isMounted(shown)) {
        co_return;
    }
    SnackBar::showMessage(shown, *clock, notice->text, notice->isFailure ? SnackBarKind::danger : SnackBarKind::neutral,
                          notice->isFailure ? SnackBar::standardDuration : syncDoneNoticeTime);
}

// The dialog's entry becomes a ticket line. Awaiting show() here keeps the callback argument alive
// until the dialog's task has finished.
QCoro::Task<> openCustomItem(QWidget* context, CartNotifier* cart)
{
    co_await CustomItemDialog::show(context, [cart](const CustomItemEntry& entry) {
        cart->addCustomItem(entry.note, entry.title, entry.quantity, entry.price);
    });
}

// The picker's confirmation adds the configured line.
void openPicker(QWidget* context, const MenuItem& item, CartNotifier& cart, const Clock& clock)
{
    CartNotifier* ticket = &cart;
    // Copies the item, since the confirmation comes after openPicker has returned, when the
    // caller's reference may no longer be valid.
    auto addConfigured = [ticket, item](const ModifierChoice& choice) {
        ticket->addItem(item, choice.options, choice.note, choice.quantity);
    };
    runDetached(ModifierPickerSheet::show(context, item, clock, addConfigured), source);
}

// Opens the sheet behind `entry` over the page, looking the entry up at the tap. Does nothing
// while the handle is still empty or once the page is destroyed.
void openSheet(ProviderContainer& container, const Provider<SheetEntry>& entry, const ScreenRef& screen)
{
    if (QWidget* context = *screen) {
        runDetached(container.read(entry).show(context), source);
    }
}

// The controller is made without a parent; RegisterScreen takes it over through Parts::topBar. The
// braces fill the sources by position, so their order must follow the declaration.
RegisterTopBarController* makeTopBar(ProviderContainer& container)
{
    // Watching the outbox is what starts its drain.
    return new RegisterTopBarController(
        {container.read(authProvider), container.read(terminalConfigServiceProvider), container.read(shiftProvider),
         container.read(unpaidOrdersCountProvider), container.read(outboxSyncServiceProvider),
         container.read(connectivityStatusProvider), container.read(stationCoordinatorProvider)});
}

// Each action finds the page through `screen` when it runs, not when it is built, because the page
// doesn't exist yet at this point.
RegisterTopBar::Actions topBarActions(ProviderContainer& container, RegisterTopBarController* controller,
                                      const ScreenRef& screen)
{
    const Clock* clock = &container.read(clockProvider);
    QPointer<RegisterTopBarController> topBar(controller);
    auto openPrinters = [&container](QWidget* context) {
        return container.read(printerSettingsSheetEntry).show(context);
    };
    return RegisterTopBar::Actions{
        .openTill = [&container, screen] { openSheet(container, shiftControlCenterSheetEntry, screen); },
        .openOrders =
            [&container, screen] {
                if (QWidget* context = *screen) {
                    Navigator::of(context)->push(new PageRoute(container.read(ordersScreenEntry).make(container)));
                }
            },
        .openOutbox = [&container, screen] { openSheet(container, outboxActivitySheetEntry, screen); },
        .openDisplayPreferences =
            [&container, screen, openPrinters] {
                if (QWidget* context = *screen) {
                    runDetached(DisplayPreferencesSheet::show(context, container.read(uiScaleProvider), openPrinters),
                                source);
                }
            },
        .syncSettings = [topBar, screen, clock] { runDetached(syncSettingsAndTell(topBar, screen, clock), source); },
        .openPrinters = [&container, screen] { openSheet(container, printerSettingsSheetEntry, screen); },
        .lock =
            [&container, screen] {
                // Locks before looking for the page, so the register is locked even if no page is
                // left to show the PIN pad on.
                container.read(authProvider).lockRegister();
                if (QWidget* context = *screen) {
                    showPinPadOnly(container, *Navigator::of(context));
                }
            },
    };
}

// Both view callbacks write to the same cart notifier that makeCartPanel gives its controller,
// which is how a tap in the catalogue reaches the ticket.
CatalogGridView* makeCatalog(ProviderContainer& container, QWidget* parent)
{
    CartNotifier& cart = container.read(cartProvider);
    const Clock& clock = container.read(clockProvider);
    auto* controller = new CatalogGridController(container.read(catalogProvider),
                                                 container.read(upsellRecommendationsProvider), cart, clock);
    CartNotifier* ticket = &cart;
    const Clock* time = &clock;
    auto* view = new CatalogGridView(
        *controller, clock,
        {.openPicker = [ticket, time](QWidget* context,
                                      const MenuItem& item) { openPicker(context, item, *ticket, *time); },
         .openCustomItem = [ticket](QWidget* context) { runDetached(openCustomItem(context, ticket), source); }},
        parent);
    // The view needs the controller in its constructor, so ownership can only be tied afterwards;
    // from here Qt deletes the controller with the view.
    controller->setParent(view);
    return view;
}

// Adapts the checkout stages entry to the panel's factories by supplying the container as first
// argument. `entry` points at what the container returned, so the stages are usable only as long
// as that stays in place.
CartPanelView::Stages stagesOf(ProviderContainer& container)
{
    const CheckoutStagesEntry* entry = &container.read(checkoutStagesEntry);
    ProviderContainer* owner = &container;
    return CartPanelView::Stages{
        .makeCheckout =
            [entry, owner](auto onBack, auto onComplete) {
                return entry->makeCheckout(*owner, std::move(onBack), std::move(onComplete));
            },
        .makeCheckoutSuccess =
            [entry, owner](const CheckoutResult& result, auto onNewOrder, auto delay) {
                return entry->makeCheckoutSuccess(*owner, result, std::move(onNewOrder), delay);
            },
        .makeKitchenSuccess =
            [entry, owner](const KitchenRoundOutcome& round, auto onNewOrder, auto reprint, auto delay) {
                return entry->makeKitchenSuccess(*owner, round, std::move(onNewOrder), std::move(reprint), delay);
            },
    };
}

// Builds one ticket panel: the controller first, then the upsell bar, then the view that takes
// both. It runs once per panel, beside the catalogue or in the sheet, so two panels have separate
// controllers over one cart.
QWidget* makeCartPanel(ProviderContainer& container, QWidget* parent, std::function<void()> onOrderCompleted)
{
    CartNotifier& cart = container.read(cartProvider);
    const Clock& clock = container.read(clockProvider);
    ProviderContainer* owner = &container;
    auto* controller = new CartPanelController(
        {.cart = cart,
         .settings = container.read(posSettingsProvider),
         .shift = container.read(shiftProvider),
         .orders = container.read(orderRepositoryProvider),
         .staffId =
             [owner] {
                 // Read at each call, so a change of cashier is picked up; with nobody selected
                 // the id is nullopt, not 0.
                 const std::optional<StaffUser>& staff = owner->read(authProvider).state().selectedStaff;
                 return staff ? std::optional<qint64>(staff->id) : std::nullopt;
             },
         .printKitchen =
             [owner](KitchenFirePrintJob job, PrintContext context) {
                 return owner->read(printerOrderDispatcherProvider).print(std::move(job), context);
             },
         .refreshOrder =
             [owner](qint64 orderId) { runDetached(owner->read(ordersProvider).invalidateOrder(orderId), source); },
         .leaveForPinPad = [owner, parent] { owner->read(closedTillEntry).leaveForPinPad(parent); }},
        std::move(onOrderCompleted));
    CartNotifier* ticket = &cart;
    const Clock* time = &clock;
    CatalogNotifier* catalog = &container.read(catalogProvider);
    auto* upsell = new UpsellAffinityBar(
        container.read(upsellRecommendationsProvider),
        {.openPicker = [ticket, time](QWidget* context,
                                      const MenuItem& item) { openPicker(context, item, *ticket, *time); },
         .addItem = [ticket](const MenuItem& item) { ticket->addItem(item); },
         .viewAll = [catalog] { catalog->selectRecommendedCategory(); }},
        parent);
    CustomerNotifier* customers = &container.read(customerProvider);
    auto* view = new CartPanelView(
        *controller, clock, stagesOf(container),
        {.openCustomerHub = [owner](QWidget* context) { return owner->read(customerHubSheetEntry).show(context); },
         .detachCustomer =
             [ticket, customers] {
                 // Clears the ticket's customer and the selection held by CustomerNotifier
                 // together; clearing one alone would leave the two disagreeing.
                 ticket->detachCustomer();
                 customers->selectCustomer(std::nullopt);
             }},
        upsell, parent);
    controller->setParent(view);
    return view;
}

} // namespace

QWidget* makeRegisterScreen(ProviderContainer& container)
{
    // Starts out holding null, since the actions must exist before the page does. The lambdas copy
    // the shared pointer, so assigning the page once, after its construction, reaches them all;
    // when the page is destroyed the QPointer inside goes back to null.
    auto screen = std::make_shared<QPointer<QWidget>>();
    RegisterTopBarController* topBar = makeTopBar(container);
    CustomerNotifier* customers = &container.read(customerProvider);
    ProviderContainer* owner = &container;
    RegisterScreen::Parts parts{
        .topBar = topBar,
        .topBarActions = topBarActions(container, topBar, screen),
        .makeCatalog = [owner](QWidget* parent) { return makeCatalog(*owner, parent); },
        .makeCartPanel =
            [owner](QWidget* parent, std::function<void()> onOrderCompleted) {
                return makeCartPanel(*owner, parent, std::move(onOrderCompleted));
            },
        .afterFirstFrame = [customers] { return customers->prefetchCustomers(); },
    };
    // Created without a parent, so the caller takes charge of its lifetime.
    auto* page = new RegisterScreen(std::move(parts), container.read(uiScaleProvider), container.read(cartProvider),
                                    container.read(clockProvider));
    *screen = page;
    return page;
}
