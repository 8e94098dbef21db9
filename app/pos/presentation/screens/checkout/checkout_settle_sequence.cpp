/*
 * Turns one press of Settle into either an order payload or a reason not to go on, and then sends
 * the payload. The preparing step copies the cart, settings and session, refuses a closed till,
 * applies the rules that need no dialog, and for house credit asks for a limit override and the
 * customer's or a supervisor's consent. Since those dialogs can outlast the checkout stage, the
 * stage is checked again after they return. Placing is a separate call that takes the finished
 * payload and either settles an existing order or submits a new one.
 */
#include "pos/presentation/screens/checkout/checkout_settle_sequence.h"

#include "core/constants/tenders.h"
#include "core/models/cart_state.h"
#include "core/models/pos_settings_model.h"
#include "core/utils/clock.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/json_read.h"
#include "core/utils/money.h"
#include "pos/presentation/screens/checkout/house_credit_account.h"
#include "pos/presentation/screens/shift/till_closed.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/connectivity_provider.h"
#include "pos/providers/pos_settings_notifier.h"
#include "pos/providers/shift_notifier.h"
#include "pos/repositories/order_repository.h"
#include "pos/services/discount_policy_evaluator.h"
#include "pos/services/manager_authoriser.h"

namespace CheckoutSettleSequence {

namespace {

// What one press reads once and every later step uses unchanged.
struct Snapshot {
    // These are copies, not references. The notifiers may change while a dialog is open, and the
    // amount that was approved must be the amount that is charged.
    CartState cart;
    PosSettingsModel settings;
    AuthState session;
};

// What a house-credit sale collected: the customer's approval or a supervisor's PIN.
struct HouseCreditConsent {
    // Both fields empty means that no consent was needed, which is also what cash and card sales
    // carry. The offline path sets only the PIN.
    std::optional<qint64> approvalId;
    std::optional<QString> managerPin;
};
using ConsentOutcome = std::variant<SettleStop, SettleAbandoned, HouseCreditConsent>;

// The QPointer becomes null when the stage is destroyed, which can happen during any co_await. A
// result that arrives afterwards must not lead to a sale.
bool isStageGone(const QPointer<const QObject>& stage)
{
    return stage.isNull();
}

// The cent is the unit every comparison of money is made in.
bool isBelow(double amount, double limit)
{
    // Rounds both sides first: 100.004 is not below 100.00, because both are 100.00 to the cent,
    // while 99.99 is.
    return money::round2(amount) < money::round2(limit);
}

// Checks the manual discount again at settle time, since the cart or the policy may have changed
// after it was applied. Returns nothing when there is no discount or it passes.
std::optional<QString> manualDiscountFailure(const Snapshot& snapshot)
{
    const std::optional<AppliedManualDiscount>& discount = snapshot.cart.manualDiscount;
    if (!discount.has_value()) {
        return std::nullopt;
    }
    const double subtotal = snapshot.cart.subtotal();
    // The policy gets two bases: the subtotal after the coupon and the full subtotal. With a
    // subtotal of 1000 and a coupon worth 100, these are 900 and 1000.
    const DiscountPolicyResult verdict = DiscountPolicyEvaluator::evaluate(
        snapshot.settings, discount->discountType, subtotal - snapshot.cart.couponDiscountAmount(), subtotal,
        discount->valueEntered);
    // A block is final and is tested before the PIN rule, so an earlier approval does not lift it.
    // A missing reason still gives an engaged, empty text, which the caller treats as a failure.
    if (verdict.isBlocked) {
        return verdict.reason.value_or(QString());
    }
    // Either an authoriser's id or a name counts as approval already given when the discount was
    // applied.
    const bool wasApproved = discount->authorizerId.has_value() || discount->authorizerName.has_value();
    if (verdict.requiresPin && !wasApproved) {
        return QStringLiteral("Manager authorization required (%1).").arg(verdict.pinReason.value_or(QString()));
    }
    return std::nullopt;
}

// The rules that need no dialog, in order; the first failure wins.
std::optional<QString> ruleFailure(const Snapshot& snapshot, const CheckoutTender& tender)
{
    const CartState& cart = snapshot.cart;
    const PosSettingsModel& settings = snapshot.settings;
    if (cart.items.isEmpty()) {
        return emptyCartText;
    }
    if (settings.requireCustomerDetails && !cart.customer.has_value()) {
        return customerRequiredText;
    }
    // A terminal is demanded only when tracking is enforced and at least one is configured;
    // otherwise a card sale could never be settled in a shop without machines.
    if (tender.method == Tenders::card && settings.cardMachineTracking == QLatin1String("enforced")
        && !settings.paymentPartners.isEmpty() && !tender.partner.has_value()) {
        return cardTerminalText;
    }
    if (std::optional<QString> discount = manualDiscountFailure(snapshot)) {
        return discount;
    }
    if (tender.method == Tenders::khata) {
        // The house-credit steps below dereference the customer without checking, so this test
        // must come before them. It also requires an id, because a customer without one cannot be
        // charged.
        if (!cart.customer.has_value() || !HouseCreditAccount::customerId(*cart.customer).has_value()) {
            return registeredCustomerText;
        }
        if (!HouseCreditAccount::isEnabled(*cart.customer)) {
            return QStringLiteral(
                       "House Credit is not enabled for %1. Please change customer or select another tender.")
                .arg(HouseCreditAccount::name(*cart.customer, QStringLiteral("This customer")));
        }
    }
    // Only cash can fall short. Receiving exactly the total to the cent passes.
    if (tender.method == Tenders::cash && isBelow(tender.tenderedAmount, cart.totalPayable())) {
        return cashShortText;
    }
    return std::nullopt;
}

// Over the limit: a manager's override, when the store allows one.
QCoro::Task<std::optional<SettleStop>> overLimitStop(CheckoutSettleServices services, const Snapshot& snapshot,
                                                     QPointer<const QObject> stage)
{
    // The reference points into the snapshot held by the awaiting houseCreditConsent frame, which
    // stays alive across the dialog below.
    const Json& customer = *snapshot.cart.customer;
    const double total = snapshot.cart.totalPayable();
    const double available = HouseCreditAccount::availableCredit(customer);
    if (!isBelow(available, total)) {
        co_return std::nullopt;
    }
    const QString availableText = CurrencyFormatter::format(available);
    if (!snapshot.settings.tabAllowOverlimitOverride) {
        co_return SettleStop{
            QStringLiteral("Order exceeds available credit (%1). Overlimit override disabled.").arg(availableText)};
    }
    const QString description = QStringLiteral("Override Credit Limit (%1) for %2")
                                    .arg(availableText, HouseCreditAccount::name(customer, QStringLiteral("Customer")));
    const bool isApproved =
        co_await services.managers.approve(description, QStringLiteral("khata_overlimit_override"), total);
    // When the stage has gone, a refusal is not reported here; the caller checks the stage next
    // and abandons the sale.
    if (!isApproved && !isStageGone(stage)) {
        co_return SettleStop{overrideRefusedText};
    }
    co_return std::nullopt;
}

// Counts as online until connectivity is known, so only a confirmed loss of connection leads to
// the supervisor's PIN.
bool isOnline(const ConnectivityStatus& status)
{
    return status.phase != ConnectivityStatus::Phase::known || status.isOnline;
}

// Shows the customer the charge together with the limit and present balance. Closing the request
// without an answer and refusing it end in the same stop.
QCoro::Task<ConsentOutcome> customerConsent(CheckoutSettleServices services, const Snapshot& snapshot)
{
    const Json& customer = *snapshot.cart.customer;
    CustomerKhataOtpRequest request;
    request.customerId = HouseCreditAccount::customerId(customer).value_or(0);
    request.customerName = HouseCreditAccount::name(customer, QStringLiteral("Customer"));
    request.customerPhone = HouseCreditAccount::phone(customer);
    request.chargeAmount = snapshot.cart.totalPayable();
    request.creditLimit = HouseCreditAccount::creditLimit(customer);
    request.currentBalance = HouseCreditAccount::currentBalance(customer);
    const std::optional<CustomerKhataOtpResult> result = co_await services.customerApproval(std::move(request));
    if (!result.has_value() || !result->approved) {
        co_return SettleStop{customerDeniedText};
    }
    co_return HouseCreditConsent{result->approvalId, result->managerPin};
}

// Used when the customer cannot be asked online. A supervisor's PIN takes the place of the
// approval id and travels with the order.
QCoro::Task<ConsentOutcome> offlineSupervisorConsent(CheckoutSettleServices services, const Snapshot& snapshot)
{
    const double total = snapshot.cart.totalPayable();
    const QString description = QStringLiteral("Offline Khata Charge (%1) for %2")
                                    .arg(CurrencyFormatter::format(total),
                                         HouseCreditAccount::name(*snapshot.cart.customer, QStringLiteral("Customer")));
    const std::optional<QString> pin =
        co_await services.managers.pinFor(description, QStringLiteral("khata_override"), total);
    if (!pin.has_value()) {
        co_return SettleStop{offlinePinText};
    }
    co_return HouseCreditConsent{std::nullopt, pin};
}

// The override of the limit first, then the customer's authorisation.
QCoro::Task<ConsentOutcome> houseCreditConsent(CheckoutSettleServices services, Snapshot snapshot,
                                               QPointer<const QObject> stage)
{
    // The snapshot parameter is this coroutine's own copy, and the helpers awaited below borrow it
    // by reference. It must stay a value for those references to hold across their dialogs.
    if (isStageGone(stage)) {
        co_return SettleAbandoned{};
    }
    std::optional<SettleStop> stop = co_await overLimitStop(services, snapshot, stage);
    if (isStageGone(stage)) {
        co_return SettleAbandoned{};
    }
    if (stop.has_value()) {
        co_return *stop;
    }
    const PosSettingsModel& settings = snapshot.settings;
    // The threshold itself is included: at 500.00, a sale of 499.99 needs no consent and one of
    // 500.00 does. The limit check above has already run in either case.
    if (!settings.tabRequireCustomerPinCharge
        || isBelow(snapshot.cart.totalPayable(), settings.tabCustomerPinChargeThreshold)) {
        co_return HouseCreditConsent{};
    }
    if (isStageGone(stage)) {
        co_return SettleAbandoned{};
    }
    ConsentOutcome consent;
    // Connectivity is read here rather than taken from the start of the press, because the
    // override dialog may have taken a while.
    if (isOnline(services.connectivity.state())) {
        consent = co_await customerConsent(services, snapshot);
    } else {
        consent = co_await offlineSupervisorConsent(services, snapshot);
    }
    if (isStageGone(stage)) {
        co_return SettleAbandoned{};
    }
    co_return consent;
}

// Writes the type and the value under two keys each. The authoriser is sent only when an id is
// known; a discount approved by name alone carries none.
std::optional<Json> manualDiscountBody(const CartState& cart)
{
    if (!cart.manualDiscount.has_value()) {
        return std::nullopt;
    }
    const AppliedManualDiscount& discount = *cart.manualDiscount;
    Json body;
    body["type"] = discount.discountType;
    body["discount_type"] = discount.discountType;
    body["value"] = discount.valueEntered;
    body["value_entered"] = discount.valueEntered;
    if (discount.authorizerId.has_value()) {
        body["authorizer_id"] = *discount.authorizerId;
    }
    return body;
}

// Adds the consent to a copy of the customer, so the approval id and PIN reach the order without
// being stored in the cart.
std::optional<Json> customerBody(const CartState& cart, const HouseCreditConsent& consent)
{
    if (!cart.customer.has_value()) {
        return std::nullopt;
    }
    Json customer = *cart.customer;
    if (consent.approvalId.has_value()) {
        customer["khata_approval_id"] = *consent.approvalId;
    }
    if (consent.managerPin.has_value()) {
        customer["manager_pin"] = *consent.managerPin;
    }
    return customer;
}

// The signed-in session's staff member comes first, the selected one is the fallback, and with
// neither the order has no staff id.
std::optional<qint64> staffIdOf(const AuthState& session)
{
    if (session.session.has_value()) {
        return session.session->staff.id;
    }
    if (session.selectedStaff.has_value()) {
        return session.selectedStaff->id;
    }
    return std::nullopt;
}

// Prefers the id the server gave the shift and falls back to the local one. Both the active flag
// and the shift record must be present.
std::optional<qint64> shiftIdOf(const ShiftState& shift)
{
    if (!shift.hasActiveShift || !shift.activeShift.has_value()) {
        return std::nullopt;
    }
    return shift.activeShift->serverShiftId.value_or(shift.activeShift->id);
}

CreateOrderPayload payloadOf(const Snapshot& snapshot, const CheckoutTender& tender, const HouseCreditConsent& consent,
                             const ShiftState& shift, const Clock& clock)
{
    const CartState& cart = snapshot.cart;
    const double total = cart.totalPayable();
    const bool isCash = tender.method == Tenders::cash;
    CreateOrderPayload payload;
    for (const CartItem& line : cart.items) {
        payload.cart.push_back(line.toJson());
    }
    payload.orderType = cart.orderType;
    payload.tableNumber = cart.tableNumber;
    payload.paymentMethod = tender.method;
    if (tender.method == Tenders::card && tender.partner.has_value()) {
        payload.paymentPartnerId = tender.partner->id;
    }
    // For a total of 1234.50 paid with 1500 in cash, this records 1500 tendered and 265.50 change.
    // Other tenders record the total itself and no change, whatever cash amount was entered
    // before.
    payload.amountTendered = isCash ? tender.tenderedAmount : total;
    payload.changeDue = isCash ? std::max(0.0, money::round2(tender.tenderedAmount - total)) : 0.0;
    payload.customer = customerBody(cart, consent);
    if (cart.coupon.has_value()) {
        payload.coupon = cart.coupon->toJson();
    }
    payload.manualDiscount = manualDiscountBody(cart);
    // An id already on the cart is reused, so the order keeps its identity. Otherwise one is built
    // from the clock in milliseconds and the number of cart lines: three lines at 5000 ms give
    // "pos_5000_3".
    payload.clientUuid = cart.offlineClientUuid.value_or(
        QStringLiteral("pos_%1_%2").arg(clock.now().toMSecsSinceEpoch()).arg(cart.items.size()));
    payload.staffId = staffIdOf(snapshot.session);
    payload.orderId = cart.activeOrderId;
    payload.shiftId = shiftIdOf(shift);
    return payload;
}

} // namespace

// Ends in one of four ways: a closed till, a stop with its text, an abandoned sale, or a payload
// ready for place. The closed till is tested before the rules, so it wins over any message about
// the cart.
QCoro::Task<SettlePreparation> prepare(CheckoutSettleServices services, CheckoutTender tender,
                                       QPointer<const QObject> stage)
{
    const Snapshot snapshot{services.cart.state(), services.settings.state(), services.session.state()};
    if (TillClosed::holds(services.shift.state())) {
        co_return SettleTillClosed{};
    }
    if (std::optional<QString> failure = ruleFailure(snapshot, tender)) {
        co_return SettleStop{*failure};
    }
    HouseCreditConsent consent;
    if (tender.method == Tenders::khata) {
        ConsentOutcome outcome = co_await houseCreditConsent(services, snapshot, stage);
        if (auto* stop = std::get_if<SettleStop>(&outcome)) {
            co_return *stop;
        }
        if (std::holds_alternative<SettleAbandoned>(outcome)) {
            co_return SettleAbandoned{};
        }
        // Stops and abandoned sales have returned by now, so consent is the only alternative left
        // and std::get cannot throw.
        consent = std::get<HouseCreditConsent>(outcome);
    }
    // The shift and the clock are read now, after any dialogs, while the cart, settings and
    // session come from the snapshot.
    co_return payloadOf(snapshot, tender, consent, services.shift.state(), services.clock);
}

QCoro::Task<CheckoutResult> place(OrderRepository& orders, CreateOrderPayload payload)
{
    if (payload.orderId.has_value() && *payload.orderId > 0) {
        // The id is copied out before the payload is moved, because the order in which call
        // arguments are evaluated is not fixed. A missing, zero or negative id means there is no
        // existing order, so a new one is submitted below.
        const qint64 orderId = *payload.orderId;
        co_return co_await orders.settleOrder(orderId, std::move(payload));
    }
    co_return co_await orders.submitOrder(std::move(payload));
}

} // namespace CheckoutSettleSequence
