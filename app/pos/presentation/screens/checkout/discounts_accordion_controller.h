#pragma once

#include "core/models/applied_coupon.h"
#include "core/state/notifier.h"
#include "core/utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

class CartNotifier;
class OrderRepository;

struct DiscountsAccordionState {
    bool isExpanded = false;
    bool isApplying = false;
    std::optional<QString> couponError;

    bool operator==(const DiscountsAccordionState&) const = default;
};

// The "DISCOUNTS & OFFERS" section without a window: the promotion code
// checked by the back end (there is no offline path) and the applied coupon.
class DiscountsAccordionController : public Notifier<DiscountsAccordionState> {
    Q_OBJECT

public:
    // Both must outlive the controller; `onChanged` follows every change of the
    // ticket's coupon.
    DiscountsAccordionController(CartNotifier& cart, OrderRepository& orders, std::function<void()> onChanged,
                                 QObject* parent = nullptr);

    // The code as it is sent: trimmed, upper case.
    static QString codeOf(const QString& raw);
    // The back end's verdict as a coupon; the entered code when it names none.
    static AppliedCoupon couponOf(const Json& verdict, const QString& enteredCode);
    // A failure's text form without "ApiException: " and "Exception: ".
    static QString errorTextOf(const std::exception& error);
    // "Coupon: SAVE10 (10%)", or the formatted amount of a flat one.
    static QString appliedText(const AppliedCoupon& coupon);

    void toggleExpanded();
    // True when the code was applied (the field is then cleared).
    QCoro::Task<bool> applyCouponCode(QString raw);
    void removeCoupon();

private:
    CartNotifier& _cart;
    OrderRepository& _orders;
    std::function<void()> _onChanged;
};
