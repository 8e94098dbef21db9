/*
 * Checks a typed promo code with the back end and puts the resulting coupon on the cart. The
 * coupon itself lives in the cart; this state holds just the expanded flag, the busy flag and the
 * last error. After the cart is changed, `_onChanged` is called, so the callback already sees the
 * new coupon.
 */
#include "pos/presentation/screens/checkout/discounts_accordion_controller.h"

#include "core/api/api_exception.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/json_read.h"
#include "core/utils/money.h"
#include "engine/while_alive.h"
#include "pos/presentation/screens/checkout/house_credit_account.h"
#include "pos/providers/cart_notifier.h"
#include "pos/repositories/order_repository.h"

DiscountsAccordionController::DiscountsAccordionController(CartNotifier& cart, OrderRepository& orders,
                                                           std::function<void()> onChanged, QObject* parent)
    : Notifier<DiscountsAccordionState>(DiscountsAccordionState{}, parent)
    , _cart(cart)
    , _orders(orders)
    , _onChanged(std::move(onChanged))
{
}

QString DiscountsAccordionController::codeOf(const QString& raw)
{
    return raw.trimmed().toUpper();
}

AppliedCoupon DiscountsAccordionController::couponOf(const Json& verdict, const QString& enteredCode)
{
    AppliedCoupon coupon;
    coupon.value = JsonRead::readDouble(verdict, "discount_value", 0.0);
    // "percentage" in any letter case gives "P" and any other text gives "F". A verdict with value
    // 10, type "Percentage" and no code, entered as SAVE10, becomes 10, "P", "SAVE10".
    coupon.type = JsonRead::readTextForm(verdict, "discount_type").toLower() == QLatin1String("percentage")
        ? QStringLiteral("P")
        : QStringLiteral("F");
    coupon.code = JsonRead::readOptionalTextForm(verdict, "code").value_or(enteredCode);
    return coupon;
}

QString DiscountsAccordionController::errorTextOf(const std::exception& error)
{
    const auto* api = dynamic_cast<const ApiException*>(&error);
    QString text = api != nullptr ? api->toString() : QString::fromUtf8(error.what());
    // The longer prefix has to go first, since it contains the shorter one. In the reverse order
    // "ApiException: Bad code" would end as "ApiBad code".
    return text.remove(QStringLiteral("ApiException: ")).remove(QStringLiteral("Exception: "));
}

QString DiscountsAccordionController::appliedText(const AppliedCoupon& coupon)
{
    const QString value = coupon.type == QLatin1String("P") ? money::formatNoDecimals(coupon.value) + QLatin1Char('%')
                                                            : CurrencyFormatter::format(coupon.value);
    // Both values are filled in by one call, so a "%2" inside the coupon code is not taken for a
    // placeholder.
    return QStringLiteral("Coupon: %1 (%2)").arg(coupon.code, value);
}

void DiscountsAccordionController::toggleExpanded()
{
    // Changes a copy of the current state, so a running check and a shown error survive the
    // toggle.
    DiscountsAccordionState next = state();
    next.isExpanded = !next.isExpanded;
    setState(next);
}

QCoro::Task<bool> DiscountsAccordionController::applyCouponCode(QString raw)
{
    const QString code = codeOf(raw);
    // An empty code or a check already under way ends here without touching the state, so an
    // earlier error stays visible.
    if (code.isEmpty() || state().isApplying) {
        co_return false;
    }
    // A copy, so the values sent belong to one moment of the ticket.
    const CartState cart = _cart.state();
    const std::optional<qint64> customerId =
        cart.customer.has_value() ? HouseCreditAccount::customerId(*cart.customer) : std::nullopt;
    DiscountsAccordionState applying = state();
    applying.isApplying = true;
    applying.couponError.reset();
    setState(applying);

    std::optional<QString> failure;
    std::optional<Json> verdict;
    try {
        verdict = co_await whileAlive(this, _orders.validateCoupon(code, customerId, cart.orderType, cart.subtotal()));
    } catch (const std::exception& error) {
        failure = errorTextOf(error);
    }
    std::optional<AppliedCoupon> coupon;
    if (verdict.has_value()) {
        // A verdict that cannot be read as a coupon is reported like a failed request, and the
        // cart stays as it was.
        try {
            coupon = couponOf(*verdict, code);
        } catch (const std::exception& error) {
            failure = errorTextOf(error);
        }
    }
    if (coupon.has_value()) {
        _cart.applyCoupon(coupon);
        _onChanged();
    }
    // Read again after the wait, because the section may have been expanded or collapsed
    // meanwhile; reusing `applying` would undo that.
    DiscountsAccordionState next = state();
    next.isApplying = false;
    next.couponError = failure;
    setState(next);
    co_return coupon.has_value();
}

void DiscountsAccordionController::removeCoupon()
{
    _cart.applyCoupon(std::nullopt);
    _onChanged();
}
