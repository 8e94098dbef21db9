#include "pos/presentation/screens/root/screen_entries.h"

#include "core/state/provider_container.h"
#include "core/utils/clock.h"
#include "pos/presentation/components/manager_pin_authoriser.h"
#include "pos/presentation/screens/checkout/checkout_stages.h"
#include "pos/presentation/screens/customers/customer_hub_sheet.h"
#include "pos/presentation/screens/customers/customer_khata_otp_dialog.h"
#include "pos/presentation/screens/printers/printer_settings_sheet.h"
#include "pos/presentation/screens/register/register_screen_factory.h"
#include "pos/presentation/screens/shift/till_screens.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/connectivity_provider.h"
#include "pos/providers/pos_settings_notifier.h"
#include "pos/providers/repository_providers.h"
#include "pos/services/printer/dispatch/print_dispatch_result.h"
#include "ui/snack_bar.h"

#include <QLabel>

namespace {

QString missingText(const QString& title)
{
    return QStringLiteral("%1 is not part of this build yet.").arg(title);
}

QWidget* missingWidget(const QString& objectName, const QString& title)
{
    auto* page = new QLabel(missingText(title));
    page->setObjectName(objectName);
    page->setAlignment(Qt::AlignCenter);
    return page;
}

PageEntry missingPage(const QString& objectName, const QString& title)
{
    return PageEntry{[objectName, title](ProviderContainer&) { return missingWidget(objectName, title); }};
}

QCoro::Task<> sayMissing(QWidget* context, const Clock* clock, QString title)
{
    SnackBar::showMessage(context, *clock, missingText(title));
    co_return;
}

SheetEntry missingSheet(ProviderContainer& container, const QString& title)
{
    const Clock* clock = &container.read(clockProvider);
    return SheetEntry{[clock, title](QWidget* context) { return sayMissing(context, clock, title); }};
}

} // namespace

const Provider<PageEntry> registerScreenEntry{"registerScreenEntry", [](ProviderContainer&) {
                                                  return std::make_unique<PageEntry>(PageEntry{makeRegisterScreen});
                                              }};

const Provider<PageEntry> shiftGateScreenEntry{"shiftGateScreenEntry", [](ProviderContainer&) {
                                                   return std::make_unique<PageEntry>(PageEntry{makeShiftGateScreen});
                                               }};

const Provider<SheetEntry> stationSelectorSheetEntry{
    "stationSelectorSheetEntry", [](ProviderContainer& container) {
        return std::make_unique<SheetEntry>(missingSheet(container, QStringLiteral("Station selection")));
    }};

const Provider<SheetEntry> printerSettingsSheetEntry{
    "printerSettingsSheetEntry", [](ProviderContainer& container) {
        return std::make_unique<SheetEntry>(
            SheetEntry{[&container](QWidget* context) { return showPrinterSettingsSheet(context, container); }});
    }};

const Provider<PageEntry> ordersScreenEntry{"ordersScreenEntry", [](ProviderContainer&) {
                                                return std::make_unique<PageEntry>(missingPage(
                                                    QStringLiteral("ordersScreen"), QStringLiteral("The orders hub")));
                                            }};

const Provider<SheetEntry> outboxActivitySheetEntry{
    "outboxActivitySheetEntry", [](ProviderContainer& container) {
        return std::make_unique<SheetEntry>(missingSheet(container, QStringLiteral("The outbox activity")));
    }};

const Provider<SheetEntry> shiftControlCenterSheetEntry{
    "shiftControlCenterSheetEntry", [](ProviderContainer& container) {
        return std::make_unique<SheetEntry>(
            SheetEntry{[&container](QWidget* context) { return showShiftControlCenter(container, context); }});
    }};

const Provider<SheetEntry> customerHubSheetEntry{
    "customerHubSheetEntry", [](ProviderContainer& container) {
        ProviderContainer* reader = &container;
        return std::make_unique<SheetEntry>(
            SheetEntry{[reader](QWidget* context) { return CustomerHubSheet::show(context, *reader); }});
    }};

const Provider<CheckoutStagesEntry> checkoutStagesEntry{
    "checkoutStagesEntry",
    [](ProviderContainer&) { return std::make_unique<CheckoutStagesEntry>(CheckoutStages::entry()); }};

const Provider<ManagerAuthoriserEntry> managerAuthoriserEntry{
    "managerAuthoriserEntry", [](ProviderContainer& container) {
        const ManagerPinDialogServices services{
            container.read(authRepositoryProvider), container.read(authProvider), container.read(posSettingsProvider),
            container.read(connectivityStatusProvider), container.read(clockProvider)};
        return std::make_unique<ManagerAuthoriserEntry>(ManagerAuthoriserEntry{[services](QWidget* context) {
            return std::unique_ptr<ManagerAuthoriser>(std::make_unique<ManagerPinAuthoriser>(context, services));
        }});
    }};

const Provider<CustomerCreditApprovalEntry> customerCreditApprovalEntry{
    "customerCreditApprovalEntry", [](ProviderContainer& container) {
        ProviderContainer* reader = &container;
        return std::make_unique<CustomerCreditApprovalEntry>(
            CustomerCreditApprovalEntry{[reader](QWidget* context, CustomerKhataOtpRequest request) {
                return CustomerKhataOtpDialog::show(context, *reader, std::move(request));
            }});
    }};
