/*
 * Turns a typed or preset value into a manual discount on the cart. Entry, chips and clearing all
 * lead to applyDiscount(), the one place here that writes the discount: it removes it, refuses it,
 * applies it, or asks a manager first. The state holds just the mode, the text and the error,
 * while the applied discount is read back from the cart. After each write the error is cleared and
 * then _onChanged runs.
 */
#include "pos/presentation/screens/checkout/manual_discount_panel_controller.h"

#include "core/models/pos_settings_model.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/money.h"
#include "engine/while_alive.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/pos_settings_notifier.h"
#include "pos/services/discount_policy_evaluator.h"
#include "pos/services/manager_authoriser.h"

#include <cmath>

namespace {

const QString percentage = QStringLiteral("percentage");

QString whole(double value)
{
    return money::formatNoDecimals(value);
}

} // namespace

ManualDiscountPanelController::ManualDiscountPanelController(CartNotifier& cart, const PosSettingsNotifier& settings,
                                                             std::unique_ptr<ManagerAuthoriser> managers,
                                                             std::function<void()> onChanged, QObject* parent)
    : Notifier<ManualDiscountPanelState>(ManualDiscountPanelState{}, parent)
    , _cart(cart)
    , _settings(settings)
    , _managers(std::move(managers))
    , _onChanged(std::move(onChanged))
{
}

// Defined here because deleting the ManagerAuthoriser needs its complete type, which the header
// only forward declares.
ManualDiscountPanelController::~ManualDiscountPanelController() = default;

std::optional<double> ManualDiscountPanelController::valueOf(const QString& text)
{
    bool isNumber = false;
    const double value = text.trimmed().toDouble(&isNumber);
    if (!isNumber || !std::isfinite(value) || value <= 0) {
        return std::nullopt;
    }
    return value;
}

QString ManualDiscountPanelController::capText() const
{
    // The second tier supplies the cap and the first the PIN threshold. Percentage mode reads
    // their Value fields, flat mode their Cap fields.
    const PosSettingsModel& settings = _settings.state();
    if (state().discountType == percentage) {
        return QStringLiteral("Cap: %1% (PIN > %2%)")
            .arg(whole(settings.discountT2Value), whole(settings.discountT1Value));
    }
    return QStringLiteral("Cap: Rs. %1 (PIN > Rs. %2)")
        .arg(whole(settings.discountT2Cap), whole(settings.discountT1Cap));
}

QList<double> ManualDiscountPanelController::presetChips() const
{
    return DiscountPolicyEvaluator::computePresetChips(state().discountType, _settings.state());
}

bool ManualDiscountPanelController::isChipSelected(double value) const
{
    // The type must match too, so an applied 10% does not mark a Rs. 10 chip. Exact comparison
    // works because tapChip() passes the preset on unrounded; typing the same number marks the
    // chip as well.
    const std::optional<AppliedManualDiscount>& applied = _cart.state().manualDiscount;
    return applied.has_value() && applied->discountType == state().discountType && applied->valueEntered == value;
}

std::optional<QString> ManualDiscountPanelController::appliedText() const
{
    const CartState& cart = _cart.state();
    if (!cart.manualDiscount.has_value()) {
        return std::nullopt;
    }
    // A percentage also shows the rupees it takes off, as computed by the cart; a flat amount
    // already is that figure.
    const AppliedManualDiscount& applied = *cart.manualDiscount;
    QString text = applied.discountType == percentage
        ? QStringLiteral("Manual: %1% Off (-%2)")
              .arg(whole(applied.valueEntered), CurrencyFormatter::format(cart.manualDiscountAmount()))
        : QStringLiteral("Manual: Rs. %1 Off").arg(money::fixedText(applied.valueEntered, 2));
    if (applied.authorizerName.has_value() && !applied.authorizerName->isEmpty()) {
        text += QStringLiteral(" (%1)").arg(*applied.authorizerName);
    }
    return text;
}

// Changes the text alone; an error on show stays until the mode changes or a discount is applied
// or removed.
void ManualDiscountPanelController::setValueText(const QString& text)
{
    ManualDiscountPanelState next = state();
    next.valueText = text;
    setState(next);
}

// The text is dropped because the same number means something else in the other mode: 12 would
// turn from 12% into Rs. 12. The discount on the cart stays as it is.
void ManualDiscountPanelController::setMode(const QString& discountType)
{
    ManualDiscountPanelState next = state();
    next.discountType = discountType;
    next.valueText.clear();
    next.discountError.reset();
    setState(next);
}

// Text that valueOf() rejects ends here quietly, with the cart and the error unchanged.
QCoro::Task<> ManualDiscountPanelController::applyEntry()
{
    if (const std::optional<double> value = valueOf(state().valueText)) {
        co_await applyDiscount(*value);
    }
}

// Works as a toggle: a chip that is already applied takes the discount off again.
QCoro::Task<> ManualDiscountPanelController::tapChip(double value)
{
    if (isChipSelected(value)) {
        co_await applyDiscount(0);
        co_return;
    }
    // The field gets the text without decimals, the discount the exact preset.
    setValueText(whole(value));
    co_await applyDiscount(value);
}

QCoro::Task<> ManualDiscountPanelController::clear()
{
    // Empties the field first; the 0 then takes the removal branch, which needs neither a verdict
    // nor a manager.
    setValueText(QString());
    co_await applyDiscount(0);
}

QCoro::Task<> ManualDiscountPanelController::applyDiscount(double value)
{
    const PosSettingsModel settings = _settings.state();
    const CartState cart = _cart.state();
    if (value <= 0) {
        _cart.applyManualDiscount(std::nullopt);
        _showError(std::nullopt);
        _onChanged();
        co_return;
    }
    // Read before the wait below, so switching the mode while the manager is being asked does not
    // alter the type of this discount.
    const QString type = state().discountType;
    const double subtotal = cart.subtotal();
    // The evaluator gets the subtotal both after and before the coupon: with 2000 and a coupon of
    // 200 it receives 1800 and 2000.
    const DiscountPolicyResult verdict =
        DiscountPolicyEvaluator::evaluate(settings, type, subtotal - cart.couponDiscountAmount(), subtotal, value);
    // A refusal leaves an earlier discount on the cart, so _onChanged is not called.
    if (verdict.isBlocked) {
        _showError(verdict.reason);
        co_return;
    }
    AppliedManualDiscount discount;
    discount.discountType = type;
    discount.valueEntered = value;
    discount.reasonCode = reasonCode;
    if (verdict.requiresPin) {
        const QString pinReason = verdict.pinReason.value_or(QString());
        // 15 reads "15%" in percentage mode, and 250 reads "Rs. 250.00" in flat mode.
        const QString amount =
            type == percentage ? whole(value) + QLatin1Char('%') : QStringLiteral("Rs. ") + money::fixedText(value, 2);
        const QString description = QStringLiteral("Authorize %1 discount (%2)").arg(amount, pinReason);
        // The lines after the wait use this controller, which is why the wait is tied to it
        // through whileAlive().
        const std::optional<ManagerAuthorizationResult> approval =
            co_await whileAlive(this, _managers->authorise(description, verdict.effectiveRupees));
        // No answer and a failed authorisation count the same: the cart keeps what it had.
        if (!approval.has_value() || !approval->success) {
            _showError(QStringLiteral("Manager authorization required (%1).").arg(pinReason));
            co_return;
        }
        // Set on this path alone, so appliedText() names an authoriser just for discounts that
        // needed one.
        discount.authorizerId = approval->managerId;
        discount.authorizerName = approval->managerName;
    }
    // The cart is written before the callback, so whoever _onChanged informs already finds the new
    // discount there.
    _cart.applyManualDiscount(discount);
    _showError(std::nullopt);
    _onChanged();
}

// Starts from the state as it is now, so text typed while a manager was being asked is kept. An
// empty optional clears the error.
void ManualDiscountPanelController::_showError(std::optional<QString> message)
{
    ManualDiscountPanelState next = state();
    next.discountError = std::move(message);
    setState(next);
}
