#pragma once

#include "core/models/checkout_result.h"
#include "core/models/payment_partner_model.h"
#include "core/state/notifier.h"
#include "pos/presentation/screens/checkout/checkout_settle_sequence.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class CartNotifier;
class OrdersNotifier;
class SettledSalePrints;

struct CheckoutDrawerState {
    QString selectedTender = QStringLiteral("cash");
    std::optional<PaymentPartnerModel> selectedPartner;
    QString entryText;           // the cash received as written; never an input field
    double tenderedAmount = 0;   // the cash received, to the cent
    bool isStagePrefill = false; // the amount is the stage's own pre-fill: the next key starts afresh
    std::optional<QString> errorMessage;
    bool isSubmitting = false;

    bool operator==(const CheckoutDrawerState&) const = default;
};

// The checkout stage of the cart panel without a window: the tender and its
// tax rate on the ticket, the cash received (quick amounts, digits,
// backspace), the card terminal, and Settle.
class CheckoutDrawerController : public Notifier<CheckoutDrawerState> {
    Q_OBJECT

public:
    // Digits before the decimal point the cash entry takes: up to 999,999,999.
    static constexpr int maxEntryDigits = 9;

    // What the controller works with; the references outlive it.
    struct Services {
        CartNotifier& cart;
        OrdersNotifier& ordersHub;
        SettledSalePrints& prints;
        CheckoutSettleServices settle;
        // No shift is open to sell in: the register leaves for the PIN pad.
        std::function<void()> leaveForPinPad;
    };

    // `managers` answers settle's house-credit overrides; `onComplete` gets a
    // settled sale while the stage is shown.
    CheckoutDrawerController(Services services, std::unique_ptr<ManagerAuthoriser> managers,
                             std::function<void(const CheckoutResult&)> onComplete, QObject* parent = nullptr);
    ~CheckoutDrawerController() override;

    // The quick cash amounts for a total payable, ascending, at most four.
    static QList<double> quickAmounts(double totalPayable);
    // The cash received as the entry shows it: 1500, 1234.50.
    static QString entryTextOf(double amount);
    // A partner's charge: the shortest decimal that reads back the same,
    // with ".0" for a whole number, then "%": 2.5%, 3.0%.
    static QString percentText(double percentage);

    // The stage's first frame: cash at the cash rate, the exact total filled in.
    void open();
    void selectTender(const QString& tender);
    void chooseQuickAmount(double amount);
    void pressDigit(const QString& digit);
    void pressBackspace();
    void tapPartner(const PaymentPartnerModel& partner);
    // The discounts changed the total: cash follows it.
    void onDiscountChanged();
    // Settle.
    QCoro::Task<> submit();

private:
    void _setTenderedAmount(double amount, bool isStagePrefill);
    void _prefillTotal();

    Services _services;
    std::unique_ptr<ManagerAuthoriser> _managers;
    std::function<void(const CheckoutResult&)> _onComplete;
};
