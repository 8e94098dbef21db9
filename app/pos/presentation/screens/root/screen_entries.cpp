#include "pos/presentation/screens/root/screen_entries.h"

#include "core/state/provider_container.h"
#include "core/utils/clock.h"
#include "pos/presentation/screens/auth/station_selector_sheet.h"
#include "pos/presentation/screens/orders/orders_screen.h"
#include "pos/presentation/screens/register/outbox_activity_sheet.h"
#include "pos/providers/config_provider.h"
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

// Refuses every request, saying why, until the manager dialog is built in.
class MissingManagerAuthoriser : public ManagerAuthoriser {
public:
    MissingManagerAuthoriser(QWidget* context, const Clock& clock)
        : _context(context)
        , _clock(clock)
    {
    }

    QCoro::Task<bool> approve(QString, QString, double) override
    {
        _sayMissing();
        co_return false;
    }

    QCoro::Task<std::optional<QString>> pinFor(QString, QString, double) override
    {
        _sayMissing();
        co_return std::nullopt;
    }

    QCoro::Task<std::optional<ManagerAuthorizationResult>> authorise(QString, double) override
    {
        _sayMissing();
        co_return std::nullopt;
    }

private:
    void _sayMissing() { SnackBar::showMessage(_context, _clock, missingText(QStringLiteral("Manager approval"))); }

    QWidget* _context;
    const Clock& _clock;
};

QCoro::Task<std::optional<CustomerKhataOtpResult>> customerApprovalMissing(QWidget* context, const Clock* clock)
{
    SnackBar::showMessage(context, *clock, missingText(QStringLiteral("Customer approval")));
    co_return std::nullopt;
}

SheetEntry missingSheet(ProviderContainer& container, const QString& title)
{
    const Clock* clock = &container.read(clockProvider);
    return SheetEntry{[clock, title](QWidget* context) { return sayMissing(context, clock, title); }};
}

} // namespace

const Provider<PageEntry> registerScreenEntry{
    "registerScreenEntry", [](ProviderContainer&) {
        return std::make_unique<PageEntry>(
            missingPage(QStringLiteral("registerScreen"), QStringLiteral("The register")));
    }};

const Provider<PageEntry> shiftGateScreenEntry{
    "shiftGateScreenEntry", [](ProviderContainer&) {
        return std::make_unique<PageEntry>(
            missingPage(QStringLiteral("shiftGateScreen"), QStringLiteral("The shift gate")));
    }};

const Provider<SheetEntry> stationSelectorSheetEntry{
    "stationSelectorSheetEntry",
    [](ProviderContainer& container) { return std::make_unique<SheetEntry>(stationSelectorSheetEntryFor(container)); }};

const Provider<SheetEntry> printerSettingsSheetEntry{
    "printerSettingsSheetEntry", [](ProviderContainer& container) {
        return std::make_unique<SheetEntry>(missingSheet(container, QStringLiteral("Printer settings")));
    }};

const Provider<PageEntry> ordersScreenEntry{
    "ordersScreenEntry", [](ProviderContainer&) { return std::make_unique<PageEntry>(PageEntry{makeOrdersScreen}); }};

const Provider<SheetEntry> outboxActivitySheetEntry{
    "outboxActivitySheetEntry",
    [](ProviderContainer& container) { return std::make_unique<SheetEntry>(outboxActivitySheetEntryFor(container)); }};

const Provider<SheetEntry> shiftControlCenterSheetEntry{
    "shiftControlCenterSheetEntry", [](ProviderContainer& container) {
        return std::make_unique<SheetEntry>(missingSheet(container, QStringLiteral("The till control centre")));
    }};

const Provider<SheetEntry> customerHubSheetEntry{"customerHubSheetEntry", [](ProviderContainer& container) {
                                                     return std::make_unique<SheetEntry>(
                                                         missingSheet(container, QStringLiteral("The customer hub")));
                                                 }};

const Provider<CheckoutStagesEntry> checkoutStagesEntry{
    "checkoutStagesEntry", [](ProviderContainer&) {
        const QString title = QStringLiteral("Checkout");
        return std::make_unique<CheckoutStagesEntry>(CheckoutStagesEntry{
            [title](ProviderContainer&, auto, auto) { return missingWidget(QStringLiteral("checkoutStage"), title); },
            [title](ProviderContainer&, const CheckoutResult&, auto, auto) {
                return missingWidget(QStringLiteral("checkoutSuccessStage"), title);
            },
            [title](ProviderContainer&, const KitchenRoundOutcome&, auto, auto, auto) {
                return missingWidget(QStringLiteral("kitchenSuccessStage"), title);
            },
        });
    }};

const Provider<ManagerAuthoriserEntry> managerAuthoriserEntry{
    "managerAuthoriserEntry", [](ProviderContainer& container) {
        const Clock* clock = &container.read(clockProvider);
        return std::make_unique<ManagerAuthoriserEntry>(ManagerAuthoriserEntry{[clock](QWidget* context) {
            return std::unique_ptr<ManagerAuthoriser>(std::make_unique<MissingManagerAuthoriser>(context, *clock));
        }});
    }};

const Provider<CustomerCreditApprovalEntry> customerCreditApprovalEntry{
    "customerCreditApprovalEntry", [](ProviderContainer& container) {
        const Clock* clock = &container.read(clockProvider);
        return std::make_unique<CustomerCreditApprovalEntry>(CustomerCreditApprovalEntry{
            [clock](QWidget* context, CustomerKhataOtpRequest) { return customerApprovalMissing(context, clock); }});
    }};
