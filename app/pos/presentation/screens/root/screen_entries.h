#pragma once

#include "core/models/checkout_result.h"
#include "core/models/customer_khata_otp.h"
#include "core/state/provider.h"
#include "pos/services/manager_authoriser.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class PrintDispatchResult;
class ProviderContainer;
class QWidget;

// How screens reach screens, sheets and dialogs that are built elsewhere: each
// is an entry of the provider container, so a screen never depends on another
// screen's code and tests override the entry with a stand-in.
struct PageEntry {
    std::function<QWidget*(ProviderContainer& container)> make;
};

struct SheetEntry {
    // Opens the sheet over `context`'s screen; completes when it closes.
    std::function<QCoro::Task<>(QWidget* context)> show;
};

extern const Provider<PageEntry> registerScreenEntry;
extern const Provider<PageEntry> shiftGateScreenEntry;
extern const Provider<SheetEntry> stationSelectorSheetEntry;
extern const Provider<SheetEntry> printerSettingsSheetEntry;

// The stages the cart panel hosts in place of the ticket.
struct KitchenRoundOutcome {
    qint64 orderId = 0;
    std::optional<QString> orderNumber;
    int roundNumber = 1;
    int itemCount = 0;
    QString tableNumber;
};

struct CheckoutStagesEntry {
    std::function<QWidget*(ProviderContainer& container, std::function<void()> onBack,
                           std::function<void(const CheckoutResult&)> onComplete)>
        makeCheckout;
    std::function<QWidget*(ProviderContainer& container, const CheckoutResult& result, std::function<void()> onNewOrder,
                           std::optional<int> autoClearDelaySeconds)>
        makeCheckoutSuccess;
    std::function<QWidget*(ProviderContainer& container, const KitchenRoundOutcome& round,
                           std::function<void()> onNewOrder, std::function<QCoro::Task<PrintDispatchResult>()> reprint,
                           std::optional<int> autoClearDelaySeconds)>
        makeKitchenSuccess;
};

// A supervisor's consent asked over `context`'s screen.
struct ManagerAuthoriserEntry {
    std::function<std::unique_ptr<ManagerAuthoriser>(QWidget* context)> make;
};

// The customer's own approval of a house-credit charge; none when closed otherwise.
struct CustomerCreditApprovalEntry {
    std::function<QCoro::Task<std::optional<CustomerKhataOtpResult>>(QWidget* context, CustomerKhataOtpRequest request)>
        show;
};

// Where the register goes when a sale, a kitchen round or a cash debt
// settlement finds no shift open: the PIN pad, the till's notice shown there.
struct ClosedTillEntry {
    std::function<void(QWidget* context)> leaveForPinPad;
};

extern const Provider<PageEntry> ordersScreenEntry;
extern const Provider<SheetEntry> outboxActivitySheetEntry;
extern const Provider<SheetEntry> shiftControlCenterSheetEntry;
extern const Provider<SheetEntry> customerHubSheetEntry;
extern const Provider<CheckoutStagesEntry> checkoutStagesEntry;
extern const Provider<ManagerAuthoriserEntry> managerAuthoriserEntry;
extern const Provider<CustomerCreditApprovalEntry> customerCreditApprovalEntry;
extern const Provider<ClosedTillEntry> closedTillEntry;
