#pragma once

#include "core/controls/kestro_dialog_frame.h"
#include "core/models/customer_model.h"
#include "pos/presentation/screens/customers/customer_hub_pieces.h"
#include "pos/presentation/screens/customers/customer_hub_sheet.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class CustomerProfileController;
class ErrorBox;
class KestroAsyncButton;
class KestroTextField;
class ManagerAuthoriser;
class ThemedLabel;
class KestroSwitch;

// The quick-create dialog (no customer given) or the profile editor: name,
// phone, e-mail and, where house credit is on here, the house-credit switch
// and its limit.
class CustomerProfileDialog : public KestroDialogFrame {
    Q_OBJECT

public:
    static constexpr int contentWidth = 360;

    CustomerProfileDialog(const CustomerHubSheet::Dependencies& dependencies, std::optional<CustomerModel> editing,
                          QWidget* parent = nullptr);
    ~CustomerProfileDialog() override;

    CustomerProfileController& controller() const { return *_controller; }

    // Completes with the saved customer, or none when the dialog closed otherwise.
    static QCoro::Task<std::optional<CustomerModel>> show(QWidget* context, CustomerHubSheet::Dependencies dependencies,
                                                          std::optional<CustomerModel> editing);

private:
    KestroTextField* _field(const QString& objectName, const QString& label, const QString& hint,
                            void (CustomerProfileController::*setter)(const QString&));
    QWidget* _buildHouseCredit();
    QWidget* _buildActions();
    void _render();
    QCoro::Task<> _submit();

    std::unique_ptr<ManagerAuthoriser> _manager;
    CustomerProfileController* _controller;
    KestroTextField* _name;
    KestroTextField* _phone;
    KestroTextField* _email;
    QWidget* _houseCredit;
    KestroSwitch* _switch;
    KestroTextField* _limit;
    ErrorBox* _error;
    KestroAsyncButton* _cancel;
    KestroAsyncButton* _save;
};
