#pragma once

#include "core/models/checkout_result.h"
#include "core/models/create_order_payload.h"
#include "core/models/customer_khata_otp.h"
#include "core/models/payment_partner_model.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <variant>

class AuthNotifier;
class CartNotifier;
class Clock;
class ConnectivityStatusNotifier;
class ManagerAuthoriser;
class OrderRepository;
class PosSettingsNotifier;
class ShiftNotifier;

// The customer's own approval of a house-credit charge; none when closed otherwise.
using CustomerCreditApproval =
    std::function<QCoro::Task<std::optional<CustomerKhataOtpResult>>(CustomerKhataOtpRequest)>;

// What the Settle button works with. Every reference outlives the sequence.
struct CheckoutSettleServices {
    const CartNotifier& cart;
    const PosSettingsNotifier& settings;
    const AuthNotifier& session;
    const ShiftNotifier& shift;
    const ConnectivityStatusNotifier& connectivity;
    OrderRepository& orders;
    const Clock& clock;
    ManagerAuthoriser& managers;
    CustomerCreditApproval customerApproval;
};

// The tender as the checkout stage holds it when Settle is pressed.
struct CheckoutTender {
    QString method; // "cash", "card" or "khata"
    std::optional<PaymentPartnerModel> partner;
    double tenderedAmount = 0;
};

// Why settling stopped before anything was sent: the message under Settle.
struct SettleStop {
    QString message;
};
// The stage went away during a dialog: nothing is shown.
struct SettleAbandoned { };
// No shift is open to record the sale in: nothing is checked, asked or sent,
// and the register leaves for the PIN pad.
struct SettleTillClosed { };

using SettlePreparation = std::variant<SettleStop, SettleAbandoned, SettleTillClosed, CreateOrderPayload>;

// The Settle button's sequence without a window: the store's tender rules in
// order (the first failure stops it and nothing is sent), the authorisations a
// house-credit sale needs, the order request, and the order placed or settled.
namespace CheckoutSettleSequence {

inline const QString emptyCartText = QStringLiteral("Cart ticket is empty.");
inline const QString customerRequiredText =
    QStringLiteral("Customer details are required by manager policy before settling.");
inline const QString cardTerminalText = QStringLiteral("Please select the card terminal machine used.");
inline const QString registeredCustomerText =
    QStringLiteral("A registered customer is required to charge to House Credit (Khata).");
inline const QString overrideRefusedText = QStringLiteral("Manager authorization required to override credit limit.");
inline const QString customerDeniedText = QStringLiteral("Customer charge authorization cancelled or denied.");
inline const QString offlinePinText = QStringLiteral("Supervisor PIN required for offline house credit charge.");
inline const QString cashShortText = QStringLiteral("Amount tendered is less than total payable.");
inline const QString checkoutFailedText = QStringLiteral("Checkout failed. Please verify connection and retry.");

// Checks the rules, asks for what a house-credit sale needs and builds the
// request. The ticket, the settings and the session are read once, at the
// start, and a till found closed then ends it before any rule; `stage` gone
// after a dialog abandons the sequence.
QCoro::Task<SettlePreparation> prepare(CheckoutSettleServices services, CheckoutTender tender,
                                       QPointer<const QObject> stage);

// Settles the ticket's order when the back end knows it, else creates one.
// An unreachable back end gives an offline result; a refusal throws, the back
// end's (ApiException) or the repository's own (OrderRefused, for an order
// voided since the ticket was recalled).
QCoro::Task<CheckoutResult> place(OrderRepository& orders, CreateOrderPayload payload);

} // namespace CheckoutSettleSequence
