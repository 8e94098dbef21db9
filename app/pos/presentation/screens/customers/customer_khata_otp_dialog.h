#pragma once

#include "core/controls/kestro_dialog_frame.h"
#include "core/models/customer_khata_otp.h"

#include "pos/presentation/screens/customers/customer_hub_pieces.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class AuthRepository;
class Clock;
class CustomerKhataOtpController;
class CustomerRepository;
class ManagerAuthoriser;
class ProviderContainer;
class QStackedWidget;
class ThemedLabel;
struct ManagerAuthoriserEntry;

// The customer's approval of a house-credit charge: the charge and its effect
// on the account, the WhatsApp request's countdown, and the supervisor's
// override. Only "Cancel" and a successful override (or the customer's
// approval) close it.
class CustomerKhataOtpDialog : public KestroDialogFrame {
    Q_OBJECT

public:
    struct Dependencies {
        CustomerRepository& customers;
        AuthRepository& auth;
        const ManagerAuthoriserEntry& manager;
        const Clock& clock;
    };

    static constexpr int maxWidth = 400;

    CustomerKhataOtpDialog(Dependencies dependencies, CustomerKhataOtpRequest request, QWidget* parent = nullptr);
    ~CustomerKhataOtpDialog() override;

    CustomerKhataOtpController& controller() const { return *_controller; }

    // Completes with how the dialog was closed; none when it was removed otherwise.
    static QCoro::Task<std::optional<CustomerKhataOtpResult>> show(QWidget* context, ProviderContainer& container,
                                                                   CustomerKhataOtpRequest request);

private:
    QWidget* _buildSummary();
    QWidget* _buildStatus();
    void _render();

    std::unique_ptr<ManagerAuthoriser> _manager;
    CustomerKhataOtpController* _controller;
    QStackedWidget* _status;
    ThemedLabel* _sendingText;
    ThemedLabel* _countdown;
    ThemedLabel* _message;
};
