#pragma once

#include "core/models/customer_model.h"
#include "core/models/pos_settings_model.h"
#include "core/state/notifier.h"
#include "pos/providers/customer_notifier.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class CartNotifier;
class ManagerAuthoriser;

// What the cashier has typed into the quick-create or edit dialog.
struct CustomerProfileState {
    QString name;
    QString phone;
    QString email;
    QString limitText;
    bool isHouseCreditOn = false; // the dialog's switch
    bool isBusy = false;
    std::optional<QString> error;

    bool operator==(const CustomerProfileState&) const = default;
};

// The quick-create and profile-edit dialogs without a window: the checks, the
// manager's consent to a new or changed credit limit, and the save. The
// settings are those of the moment the dialog opened.
class CustomerProfileController : public Notifier<CustomerProfileState> {
    Q_OBJECT

public:
    static inline const QString creditLimitAction = QStringLiteral("credit_limit_assign");

    // Quick create when `editing` is none. Every reference must outlive the controller.
    CustomerProfileController(CustomerNotifier& customers, CartNotifier& cart, PosSettingsModel settings,
                              ManagerAuthoriser& manager, std::optional<CustomerModel> editing,
                              QObject* parent = nullptr);

    bool isEditing() const { return _editing.has_value(); }
    // Both house-credit settings are on: the switch and the limit field show.
    bool isHouseCreditOnHere() const;

    void setName(const QString& text);
    void setPhone(const QString& text);
    void setEmail(const QString& text);
    void setLimitText(const QString& text);
    void setHouseCredit(bool isOn);

    // The saved customer when the dialog should close; none when it stays open.
    QCoro::Task<std::optional<CustomerModel>> submit();

private:
    void _setText(QString CustomerProfileState::*field, const QString& text);
    std::optional<QString> _inputError() const;
    bool _needsManager(double limit) const;
    CustomerProfile _profile(double limit) const;
    void _setError(std::optional<QString> error, bool isBusy = false);
    void _reattachIfOnTicket(const CustomerModel& updated);

    CustomerNotifier& _customers;
    CartNotifier& _cart;
    const PosSettingsModel _settings;
    ManagerAuthoriser& _manager;
    const std::optional<CustomerModel> _editing;
};
