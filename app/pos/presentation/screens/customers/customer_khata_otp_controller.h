#pragma once

#include "core/models/customer_khata_otp.h"
#include "core/state/notifier.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AuthRepository;
class Clock;
class ClockTimer;
class CustomerRepository;
class ManagerAuthoriser;

enum class KhataOtpPhase {
    sending, // the approval request is on its way
    waiting, // counting down and polling
    ended,   // a message says why; only the override or a cancel leave
    closed,  // the dialog closed with its result
};

struct CustomerKhataOtpState {
    KhataOtpPhase phase = KhataOtpPhase::sending;
    std::optional<qint64> approvalId;
    int remainingSeconds = 60;
    bool isPollInFlight = false; // at most one status request at a time
    std::optional<QString> message;
    std::optional<CustomerKhataOtpResult> result; // once closed

    bool operator==(const CustomerKhataOtpState&) const = default;
};

// The customer's approval of a house-credit charge without a window: it asks
// the back end to prompt the customer, counts the request's lifetime down and
// polls its status (one poll at a time), until the customer answers, the
// request lapses, a supervisor overrides or the cashier cancels. Outcomes
// that arrive while the manager dialog is open wait for it to close, so a
// supervisor's PIN wins and nothing here closes the manager dialog. Dies
// with the dialog, which stops both timers.
class CustomerKhataOtpController : public Notifier<CustomerKhataOtpState> {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds countdownTick{1000};
    static constexpr std::chrono::milliseconds pollInterval{1500};
    static inline const QString overrideAction = QStringLiteral("khata_override");

    // Every reference must outlive the controller.
    CustomerKhataOtpController(CustomerKhataOtpRequest request, CustomerRepository& customers, AuthRepository& auth,
                               ManagerAuthoriser& manager, const Clock& clock, QObject* parent = nullptr);
    ~CustomerKhataOtpController() override;

    // Blanks removed; 8 characters or more show as "0300 •••• 567".
    static QString maskPhone(const QString& phone);

    const CustomerKhataOtpRequest& request() const { return _request; }
    double newBalance() const;
    // The limit less the new balance, never below 0.
    double availableAfter() const;

    // Runs once, after the dialog's first frame.
    QCoro::Task<> dispatchRequest();
    void cancel();
    QCoro::Task<> supervisorOverride();

signals:
    // The dialog closes with this result.
    void finished(const CustomerKhataOtpResult& result);

private:
    void _startPolling();
    void _cancelTimers();
    void _onCountdownTick();
    void _onPollTick();
    QCoro::Task<> _poll(qint64 approvalId);
    void _setPollInFlight(bool isInFlight);
    void _applyStatus(const QString& status);
    void _end(const QString& message);
    void _close(const CustomerKhataOtpResult& result);
    void _update(const std::function<void(CustomerKhataOtpState&)>& change);

    const CustomerKhataOtpRequest _request;
    CustomerRepository& _customers;
    AuthRepository& _auth;
    ManagerAuthoriser& _manager;
    std::unique_ptr<ClockTimer> _countdown;
    std::unique_ptr<ClockTimer> _pollTimer;
    bool _isManagerOpen = false;
    std::optional<QString> _heldStatus; // answered while the manager dialog was open
};
