/*
 * Ties the entry types that other code uses to open screens to the concrete screens, sheets and
 * dialogs. A provider's factory builds a small object around a function and hands it over in a
 * unique_ptr; the screen itself is made when that function is called. The includes of the concrete
 * screens gather here, so a caller can open one knowing just its entry. Entries that need services
 * hold on to the container, which must therefore outlive them.
 */
#include "pos/presentation/screens/root/screen_entries.h"

#include "core/state/provider_container.h"
#include "pos/presentation/components/manager_pin_authoriser.h"
#include "pos/presentation/screens/auth/station_selector_sheet.h"
#include "pos/presentation/screens/checkout/checkout_stages.h"
#include "pos/presentation/screens/customers/customer_hub_sheet.h"
#include "pos/presentation/screens/customers/customer_khata_otp_dialog.h"
#include "pos/presentation/screens/orders/orders_screen.h"
#include "pos/presentation/screens/printers/printer_settings_sheet.h"
#include "pos/presentation/screens/register/outbox_activity_sheet.h"
#include "pos/presentation/screens/register/register_screen_factory.h"
#include "pos/presentation/screens/shift/till_screens.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/connectivity_provider.h"
#include "pos/providers/pos_settings_notifier.h"
#include "pos/providers/repository_providers.h"
#include "pos/services/printer/dispatch/print_dispatch_result.h"

// The container parameter is unnamed because the entry stores nothing but the function; no
// register page is built at this point.
const Provider<PageEntry> registerScreenEntry{"registerScreenEntry", [](ProviderContainer&) {
                                                  return std::make_unique<PageEntry>(PageEntry{makeRegisterScreen});
                                              }};

const Provider<PageEntry> shiftGateScreenEntry{"shiftGateScreenEntry", [](ProviderContainer&) {
                                                   return std::make_unique<PageEntry>(PageEntry{makeShiftGateScreen});
                                               }};

// The sheet's own module puts this entry together from the container; here it is only moved to the
// heap.
const Provider<SheetEntry> stationSelectorSheetEntry{
    "stationSelectorSheetEntry",
    [](ProviderContainer& container) { return std::make_unique<SheetEntry>(stationSelectorSheetEntryFor(container)); }};

const Provider<SheetEntry> printerSettingsSheetEntry{
    "printerSettingsSheetEntry", [](ProviderContainer& container) {
        return std::make_unique<SheetEntry>(
            SheetEntry{[&container](QWidget* context) { return showPrinterSettingsSheet(context, container); }});
    }};

const Provider<PageEntry> ordersScreenEntry{
    "ordersScreenEntry", [](ProviderContainer&) { return std::make_unique<PageEntry>(PageEntry{makeOrdersScreen}); }};

const Provider<SheetEntry> outboxActivitySheetEntry{
    "outboxActivitySheetEntry",
    [](ProviderContainer& container) { return std::make_unique<SheetEntry>(outboxActivitySheetEntryFor(container)); }};

const Provider<SheetEntry> shiftControlCenterSheetEntry{
    "shiftControlCenterSheetEntry", [](ProviderContainer& container) {
        return std::make_unique<SheetEntry>(
            SheetEntry{[&container](QWidget* context) { return showShiftControlCenter(container, context); }});
    }};

const Provider<SheetEntry> customerHubSheetEntry{
    "customerHubSheetEntry", [](ProviderContainer& container) {
        // A pointer copied into the inner function. It refers to the container itself and not to
        // this factory's parameter, so it still holds after the factory returns.
        ProviderContainer* reader = &container;
        return std::make_unique<SheetEntry>(
            SheetEntry{[reader](QWidget* context) { return CustomerHubSheet::show(context, *reader); }});
    }};

// The stages come ready-made from the checkout module, so a change to their order or content
// belongs there.
const Provider<CheckoutStagesEntry> checkoutStagesEntry{
    "checkoutStagesEntry",
    [](ProviderContainer&) { return std::make_unique<CheckoutStagesEntry>(CheckoutStages::entry()); }};

const Provider<ManagerAuthoriserEntry> managerAuthoriserEntry{
    "managerAuthoriserEntry", [](ProviderContainer& container) {
        // Unlike the sheets, which pass the container on, this entry collects what the dialog
        // needs up front. The set is captured by value, and the authorisers made later are all
        // given that same set.
        const ManagerPinDialogServices services{
            container.read(authRepositoryProvider), container.read(authProvider), container.read(posSettingsProvider),
            container.read(connectivityStatusProvider), container.read(clockProvider)};
        return std::make_unique<ManagerAuthoriserEntry>(ManagerAuthoriserEntry{[services](QWidget* context) {
            // Handed out through the base type, so callers do not depend on the PIN dialog. The
            // caller owns the authoriser, which is made anew on each call for the widget given.
            return std::unique_ptr<ManagerAuthoriser>(std::make_unique<ManagerPinAuthoriser>(context, services));
        }});
    }};

const Provider<CustomerCreditApprovalEntry> customerCreditApprovalEntry{
    "customerCreditApprovalEntry", [](ProviderContainer& container) {
        ProviderContainer* reader = &container;
        return std::make_unique<CustomerCreditApprovalEntry>(
            CustomerCreditApprovalEntry{[reader](QWidget* context, CustomerKhataOtpRequest request) {
                // The request was received by value and is not used again here, so it is moved
                // into the dialog instead of being copied.
                return CustomerKhataOtpDialog::show(context, *reader, std::move(request));
            }});
    }};

const Provider<ClosedTillEntry> closedTillEntry{
    "closedTillEntry", [](ProviderContainer& container) {
        ProviderContainer* reader = &container;
        // This entry opens nothing and returns nothing: it leaves the closed till for the PIN pad,
        // so the caller has no result to wait for.
        return std::make_unique<ClosedTillEntry>(
            ClosedTillEntry{[reader](QWidget* context) { leaveClosedTillForPinPad(*reader, context); }});
    }};
