#pragma once

#include "core/state/notifier.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class CartNotifier;
class ManagerAuthoriser;
class PosSettingsNotifier;

struct ManualDiscountPanelState {
    QString discountType = QStringLiteral("percentage"); // the entry mode: "percentage" or "fixed"
    QString valueText;                                   // the value field
    std::optional<QString> discountError;

    bool operator==(const ManualDiscountPanelState&) const = default;
};

// The cashier or manager discount without a window: a value judged against
// the store's two tiers, applied at once, after a manager's authorisation, or
// refused.
class ManualDiscountPanelController : public Notifier<ManualDiscountPanelState> {
    Q_OBJECT

public:
    static inline const QString reasonCode = QStringLiteral("pos_cashier_discount");

    // Both notifiers must outlive the controller; `managers` answers the
    // overrides; `onChanged` follows every change of the ticket's manual discount.
    ManualDiscountPanelController(CartNotifier& cart, const PosSettingsNotifier& settings,
                                  std::unique_ptr<ManagerAuthoriser> managers, std::function<void()> onChanged,
                                  QObject* parent = nullptr);
    ~ManualDiscountPanelController() override;

    // A typed value: a finite number above 0, else none.
    static std::optional<double> valueOf(const QString& text);
    // "Cap: 30% (PIN > 10%)" or "Cap: Rs. 3000 (PIN > Rs. 500)".
    QString capText() const;
    QList<double> presetChips() const;
    // The chip matching the applied discount of the current mode.
    bool isChipSelected(double value) const;
    // "Manual: 10% Off (-Rs. 200.00)" or "Manual: Rs. 250.00 Off", with the
    // authoriser's name; none without a manual discount.
    std::optional<QString> appliedText() const;

    void setValueText(const QString& text);
    void setMode(const QString& discountType);
    // "Apply" and the field's submit.
    QCoro::Task<> applyEntry();
    QCoro::Task<> tapChip(double value);
    // "Clear" and the applied line's close icon.
    QCoro::Task<> clear();
    // Above 0 applies a discount of the current mode; 0 or less removes it.
    QCoro::Task<> applyDiscount(double value);

private:
    void _showError(std::optional<QString> message);

    CartNotifier& _cart;
    const PosSettingsNotifier& _settings;
    std::unique_ptr<ManagerAuthoriser> _managers;
    std::function<void()> _onChanged;
};
