#include "pos/services/discount_policy_evaluator.h"

#include "core/models/pos_settings_model.h"
#include "core/utils/money.h"

#include <algorithm>
#include <utility>

namespace {

const QString percentageType = QStringLiteral("percentage");

// One tier's two thresholds; 0 switches a threshold off.
struct Tier {
    double percent = 0;
    double amount = 0;
};

// The discount expressed both ways, whichever way it was entered.
struct Discount {
    double percent = 0;
    double amount = 0;
};

enum class TierHit { none, percent, amount };

// Strict comparisons: a discount exactly at a threshold passes it. When both
// tests hit, the percentage is named.
TierHit hitOf(const Tier& tier, const Discount& discount)
{
    if (tier.percent > 0 && discount.percent > tier.percent) {
        return TierHit::percent;
    }
    if (tier.amount > 0 && discount.amount > tier.amount) {
        return TierHit::amount;
    }
    return TierHit::none;
}

// "10.5% exceeds <what> of 10%" or "Rs. 600 exceeds <what> of Rs. 500". The
// texts keep "Rs." whatever currency symbol the store configured.
QString exceedText(TierHit hit, const Discount& discount, const Tier& tier, const QString& what)
{
    if (hit == TierHit::percent) {
        return QStringLiteral("%1% exceeds %2 of %3%")
            .arg(money::fixedText(discount.percent, 1), what, money::fixedText(tier.percent, 0));
    }
    return QStringLiteral("Rs. %1 exceeds %2 of Rs. %3")
        .arg(money::fixedText(discount.amount, 0), what, money::fixedText(tier.amount, 0));
}

Discount expressedBothWays(bool isPercentage, double subtotal, double value)
{
    if (isPercentage) {
        return {value, subtotal * value / 100};
    }
    return {subtotal > 0 ? value / subtotal * 100 : 0, value};
}

void appendOnce(QList<double>& values, double value)
{
    if (!values.contains(value)) {
        values.append(value);
    }
}

// The lower threshold's half (rounded to `halfStep`) when the threshold is
// above `halfFrom`, the threshold itself, the midpoint of both thresholds
// (rounded to `midStep`) when they rise, and the cap; kept above 0 and, with
// a cap, not above it.
QList<double> chipsBetween(double lower, double cap, double halfFrom, double halfStep, double midStep,
                           bool isCapRequired)
{
    QList<double> candidates;
    if (lower > halfFrom) {
        appendOnce(candidates, money::roundTo(lower / 2 / halfStep, 0) * halfStep);
    }
    appendOnce(candidates, lower);
    if (lower < cap) {
        appendOnce(candidates, money::roundTo((lower + cap) / 2 / midStep, 0) * midStep);
    }
    appendOnce(candidates, cap);
    QList<double> chips;
    for (double value : std::as_const(candidates)) {
        const bool isWithinCap = (cap <= 0 && !isCapRequired) || value <= cap;
        if (value > 0 && isWithinCap) {
            chips.append(value);
        }
    }
    std::sort(chips.begin(), chips.end());
    return chips;
}

} // namespace

DiscountPolicyResult DiscountPolicyResult::valid(bool requiresPin, double effectiveRupees,
                                                 std::optional<QString> pinReason)
{
    DiscountPolicyResult result;
    result.requiresPin = requiresPin;
    result.effectiveRupees = effectiveRupees;
    result.pinReason = std::move(pinReason);
    return result;
}

DiscountPolicyResult DiscountPolicyResult::blocked(QString reason, double effectiveRupees)
{
    DiscountPolicyResult result;
    result.isBlocked = true;
    result.reason = std::move(reason);
    result.effectiveRupees = effectiveRupees;
    return result;
}

DiscountPolicyResult DiscountPolicyEvaluator::evaluate(const PosSettingsModel& settings, const QString& discountType,
                                                       double remainingSubtotal, double subtotal, double value)
{
    if (value <= 0) {
        return DiscountPolicyResult::blocked(QStringLiteral("Discount amount must be greater than zero."));
    }
    const bool isPercentage = discountType == percentageType;
    if (!isPercentage && value > remainingSubtotal) {
        return DiscountPolicyResult::blocked(QStringLiteral("Discount cannot exceed remaining subtotal of Rs. %1.")
                                                 .arg(money::fixedText(remainingSubtotal, 2)),
                                             value);
    }
    const Discount discount = expressedBothWays(isPercentage, subtotal, value);

    const Tier cap{settings.discountT2Value, settings.discountT2Cap};
    if (const TierHit hit = hitOf(cap, discount); hit != TierHit::none) {
        return DiscountPolicyResult::blocked(
            QStringLiteral("Discount exceeds policy limit (%1).")
                .arg(exceedText(hit, discount, cap, QStringLiteral("absolute policy cap"))),
            discount.amount);
    }
    const Tier cashier{settings.discountT1Value, settings.discountT1Cap};
    if (const TierHit hit = hitOf(cashier, discount); hit != TierHit::none) {
        return DiscountPolicyResult::valid(true, discount.amount,
                                           exceedText(hit, discount, cashier, QStringLiteral("cashier threshold")));
    }
    return DiscountPolicyResult::valid(false, discount.amount);
}

QList<double> DiscountPolicyEvaluator::computePresetChips(const QString& discountType, const PosSettingsModel& settings)
{
    if (discountType == percentageType) {
        // Without a percentage cap no percentage chip remains.
        const QList<double> chips =
            chipsBetween(settings.discountT1Value, settings.discountT2Value, 5, 1, 1, /*isCapRequired=*/true);
        return chips.isEmpty() ? QList<double>{5, 10, 15, 20} : chips;
    }
    const QList<double> chips =
        chipsBetween(settings.discountT1Cap, settings.discountT2Cap, 100, 50, 100, /*isCapRequired=*/false);
    return chips.isEmpty() ? QList<double>{50, 100, 200, 500} : chips;
}
