/*
 * Builds the widgets for the checkout drawer, the settled sale and the kitchen round, reading what
 * they need from the provider container. The drawer and the settled sale take a factory that gets
 * the stage widget, because their dialogs and prints need that widget as context. The kitchen
 * stage takes a finished controller instead. Callbacks that can run later hold the stage or the
 * drawer controller through a QPointer, so they see null once it is destroyed. What is kept by
 * reference or raw pointer, such as the clock and the dispatcher, has to outlive the stages.
 */
#include "pos/presentation/screens/checkout/checkout_stages.h"

#include "core/state/provider_container.h"
#include "pos/presentation/screens/checkout/checkout_drawer_stage.h"
#include "pos/presentation/screens/checkout/checkout_success_stage.h"
#include "pos/presentation/screens/checkout/discounts_accordion.h"
#include "pos/presentation/screens/checkout/kitchen_success_stage.h"
#include "pos/presentation/screens/checkout/manual_discount_panel.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/connectivity_provider.h"
#include "pos/providers/orders_notifier.h"
#include "pos/providers/pos_settings_notifier.h"
#include "pos/providers/printer_dispatch_provider.h"
#include "pos/providers/repository_providers.h"
#include "pos/providers/settled_sale_prints_provider.h"
#include "pos/providers/shift_notifier.h"
#include "pos/services/printer/dispatch/printer_order_dispatcher.h"

#include <QPointer>

namespace CheckoutStages {

namespace {

// The discounts section and its manual panel, each calling back the stage.
QWidget* makeDiscounts(ProviderContainer& container, QWidget* stage, CheckoutDrawerController* drawer)
{
    CartNotifier& cart = container.read(cartProvider);
    const PosSettingsNotifier& settings = container.read(posSettingsProvider);
    // The discount widgets belong to the stage while the drawer controller is owned separately, so
    // a change can be reported after the controller is gone. The QPointer then reads null and the
    // report is dropped.
    const QPointer<CheckoutDrawerController> drawerAlive(drawer);
    const std::function<void()> onChanged = [drawerAlive] {
        if (drawerAlive) {
            drawerAlive->onDiscountChanged();
        }
    };
    // This panel gets an authoriser of its own. The one used for settling is made in
    // makeDrawerParts and owned by the drawer controller.
    auto panelController = std::make_unique<ManualDiscountPanelController>(
        cart, settings, container.read(managerAuthoriserEntry).make(stage), onChanged);
    auto* panel = new ManualDiscountPanel(std::move(panelController), cart, settings, stage);
    auto accordionController =
        std::make_unique<DiscountsAccordionController>(cart, container.read(orderRepositoryProvider), onChanged);
    return new DiscountsAccordion(std::move(accordionController), cart, settings, panel, stage);
}

CheckoutDrawerStage::Parts makeDrawerParts(ProviderContainer& container, QWidget* stage,
                                           std::function<void(const CheckoutResult&)> onComplete)
{
    // Made first because the settle services below keep a plain reference to the object. Moving
    // the unique_ptr into the controller later hands over ownership without moving the object, so
    // that reference stays valid for as long as the controller keeps it.
    std::unique_ptr<ManagerAuthoriser> managers = container.read(managerAuthoriserEntry).make(stage);
    const CustomerCreditApprovalEntry approval = container.read(customerCreditApprovalEntry);
    // Shared by the approval and closed-till callbacks, which may run long after this function
    // returns. Each passes on whatever the pointer holds at that moment, null included.
    const QPointer<QWidget> context(stage);
    CheckoutSettleServices settle{
        container.read(cartProvider),
        container.read(posSettingsProvider),
        container.read(authProvider),
        container.read(shiftProvider),
        container.read(connectivityStatusProvider),
        container.read(orderRepositoryProvider),
        container.read(clockProvider),
        *managers,
        [approval, context](CustomerKhataOtpRequest request) { return approval.show(context, std::move(request)); }};
    // Copied out of the container so that the callback can carry it by value and needs no
    // container when it runs.
    const ClosedTillEntry closedTill = container.read(closedTillEntry);
    CheckoutDrawerController::Services services{container.read(cartProvider), container.read(ordersProvider),
                                                container.read(settledSalePrintsProvider), std::move(settle),
                                                [closedTill, context] { closedTill.leaveForPinPad(context); }};
    auto controller =
        std::make_unique<CheckoutDrawerController>(std::move(services), std::move(managers), std::move(onComplete));
    // The controller has to exist before the discounts, since they report changes to it. Returning
    // it moves only the unique_ptr, so the address given to them here stays right.
    QWidget* discounts = makeDiscounts(container, stage, controller.get());
    return {std::move(controller), discounts};
}

} // namespace

QWidget* makeCheckoutDrawerStage(ProviderContainer& container, std::function<void()> onBack,
                                 std::function<void(const CheckoutResult&)> onComplete)
{
    const SheetEntry hub = container.read(customerHubSheetEntry);
    // The factory holds the container by reference, so the container must still exist whenever the
    // stage calls it. The completion callback is captured by value and copied into each set of
    // parts.
    return new CheckoutDrawerStage(
        [&container, onComplete](QWidget* stage) { return makeDrawerParts(container, stage, onComplete); },
        container.read(cartProvider), container.read(posSettingsProvider), std::move(onBack),
        [hub](QWidget* context) { return hub.show(context); });
}

QWidget* makeCheckoutSuccessStage(ProviderContainer& container, const CheckoutResult& result,
                                  std::function<void()> onNewOrder, std::optional<int> autoClearDelaySeconds)
{
    // The print callback outlives this call, so it keeps the dispatcher's address and its own copy
    // of the result. The caller's result may go away once the stage is returned.
    PrinterOrderDispatcher* dispatcher = &container.read(printerOrderDispatcherProvider);
    const Clock& clock = container.read(clockProvider);
    // A failed print opens its dialog over the stage while it is shown.
    auto makeController = [dispatcher, result, &clock, onNewOrder, autoClearDelaySeconds](QWidget* stage) {
        const QPointer<QObject> context(stage);
        CheckoutSuccessController::Print print = [dispatcher, result, context](PrintOrderType type) {
            return dispatcher->print(CheckoutPrintJob{result, type}, context);
        };
        return std::make_unique<CheckoutSuccessController>(result, autoClearDelaySeconds, clock, std::move(print),
                                                           onNewOrder);
    };
    return new CheckoutSuccessStage(makeController, clock);
}

QWidget* makeKitchenSuccessStage(ProviderContainer& container, const KitchenRoundOutcome& round,
                                 std::function<void()> onNewOrder,
                                 std::function<QCoro::Task<PrintDispatchResult>()> reprint,
                                 std::optional<int> autoClearDelaySeconds)
{
    const Clock& clock = container.read(clockProvider);
    // Nothing here needs the stage as context, because the reprint arrives as a ready callback, so
    // the controller can be built before its widget.
    auto controller = std::make_unique<KitchenSuccessController>(round, autoClearDelaySeconds, clock,
                                                                 std::move(reprint), std::move(onNewOrder));
    return new KitchenSuccessStage(std::move(controller), clock);
}

CheckoutStagesEntry entry()
{
    return CheckoutStagesEntry{&makeCheckoutDrawerStage, &makeCheckoutSuccessStage, &makeKitchenSuccessStage};
}

} // namespace CheckoutStages
