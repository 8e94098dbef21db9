#pragma once

#include <QList>
#include <QString>

#include <optional>

struct PosSettingsModel;

// The verdict on one manual discount.
struct DiscountPolicyResult {
    bool isBlocked = false;
    bool requiresPin = false;         // allowed only with a manager's authorisation
    std::optional<QString> reason;    // why it is refused (blocked results only)
    std::optional<QString> pinReason; // why a manager is needed
    double effectiveRupees = 0;       // the discount as an amount of money

    static DiscountPolicyResult valid(bool requiresPin, double effectiveRupees,
                                      std::optional<QString> pinReason = std::nullopt);
    static DiscountPolicyResult blocked(QString reason, double effectiveRupees = 0);

    bool operator==(const DiscountPolicyResult&) const = default;
};

// The store's rule for manual discounts. Tier 1 of the settings is the
// cashier's threshold, above which a manager must authorise; tier 2 the
// absolute cap, above which the discount is refused. Each tier has a
// percentage and an amount threshold, both applied to every discount however
// it was entered; a threshold of 0 is off. Pure: never instantiated.
class DiscountPolicyEvaluator {
public:
    DiscountPolicyEvaluator() = delete;

    // `discountType` "percentage" takes `value` as a percent of `subtotal`;
    // any other type as an amount, which may not exceed `remainingSubtotal`
    // (what the coupon left).
    static DiscountPolicyResult evaluate(const PosSettingsModel& settings, const QString& discountType,
                                         double remainingSubtotal, double subtotal, double value);

    // The preset values the manual discount panel offers, ascending.
    static QList<double> computePresetChips(const QString& discountType, const PosSettingsModel& settings);
};
