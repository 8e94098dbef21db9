#pragma once

#include "core/models/staff_user.h"
#include "core/state/notifier.h"
#include "pos/presentation/components/manager_pin_completion.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class AuthNotifier;
class AuthRepository;
class Clock;
class ClockTimer;
class ConnectivityStatusNotifier;
class PosSettingsNotifier;

enum class ManagerPinViewMode { pinEntry, selectManager, waitingRemoteApproval };

struct ManagerPinDialogState {
    QString enteredPin; // digits only, never shown or logged
    bool isSubmitting = false;
    bool isDispatching = false;
    std::optional<QString> errorMessage;
    ManagerPinViewMode viewMode = ManagerPinViewMode::pinEntry;
    std::optional<qint64> approvalId;
    int secondsRemaining = 120;
    bool isPollInFlight = false;
    std::optional<StaffUser> chosenSupervisor;
    // Followed from the state holders while the dialog is open.
    QList<StaffUser> managers;
    bool isOnline = true; // not yet known counts as online
    bool isRemoteApprovalEnabled = true;

    // A WhatsApp request can be sent from the PIN view.
    bool isRemoteApprovalOffered() const;
    // The PIN view says that only a local PIN will do.
    bool showsOfflineNote() const;

    bool operator==(const ManagerPinDialogState&) const = default;
};

// What one key press does in the dialog.
enum class ManagerPinKeyEffect {
    ignored,
    cancelRemoteApproval,
    backToPinEntry,
    close,
    backspace,
    submit,
    digit,
};

// The manager authorisation dialog without a window: PIN entry and its check,
// the WhatsApp approval with its countdown and polling, the keyboard. The
// timers only call countdownTick() and pollTick(), which tests call by hand.
// The dialog closes through finished(); after that nothing the controller
// still awaits changes anything.
class ManagerPinDialogController : public Notifier<ManagerPinDialogState> {
    Q_OBJECT

public:
    struct Request {
        QString description;
        QString actionType;
        double impactAmount = 0;
        bool returnPin = false;
    };

    static constexpr int maxPinLength = 6;
    static constexpr int defaultExpirySeconds = 120;
    static constexpr int countdownIntervalMs = 1000;
    static constexpr int pollIntervalMs = 1500;

    static inline const QString invalidPinText = QStringLiteral("Invalid manager PIN. Access denied.");
    static inline const QString authorisationFailedText = QStringLiteral("Authorization failed. Please try again.");
    static inline const QString noApprovalIdText = QStringLiteral("Could not initiate approval request.");
    static inline const QString declinedText = QStringLiteral("Approval request declined by supervisor.");
    static inline const QString expiredText = QStringLiteral("Approval request expired or was cancelled.");
    static inline const QString timedOutText =
        QStringLiteral("WhatsApp approval timed out (120s). Please use Supervisor PIN.");

    // Every collaborator must outlive the controller.
    ManagerPinDialogController(Request request, AuthRepository& auth, const AuthNotifier& session,
                               const PosSettingsNotifier& settings, const ConnectivityStatusNotifier& connectivity,
                               const Clock& clock, QObject* parent = nullptr);
    ~ManagerPinDialogController() override;

    const Request& request() const { return _request; }
    // The action type as remote requests and the waiting view name it.
    static QString canonicalActionType(const QString& actionType);
    // The key table, rows in order; `text` is the key's character.
    static ManagerPinKeyEffect keyEffect(ManagerPinViewMode mode, int key, const QString& text);

    bool isClosed() const { return _isClosed; }

    void onDigit(const QString& digit);
    void onBackspace();
    QCoro::Task<> submitAuthorization();
    // Applies one key-down; false when the key is left to others.
    bool handleKey(int key, const QString& text, bool isAutoRepeat);
    // "Cancel": closes with false.
    void cancel();

    void onWhatsAppApprovalPressed();
    QCoro::Task<> dispatchWhatsAppApproval(StaffUser manager);
    void backToPinEntry();
    // "Cancel & Use PIN": the one way the server's request is withdrawn.
    void cancelRemoteApproval();

    void countdownTick();
    QCoro::Task<> pollTick();

signals:
    // The dialog closes with this value; emitted once.
    void finished(const ManagerPinCompletion& completion);

private:
    void _startRemotePolling();
    void _cancelTimers();
    void _close(ManagerPinCompletion completion);
    void _refuse(QString message);
    void _followCollaborators();
    ManagerPinCompletion _approvedByPin(const ManagerAuthorizationResult& check, const QString& pin) const;
    ManagerPinCompletion _approvedRemotely(qint64 approvalId, std::optional<qint64> managerId,
                                           std::optional<QString> managerName) const;

    Request _request;
    AuthRepository& _auth;
    const AuthNotifier& _session;
    const PosSettingsNotifier& _settings;
    const ConnectivityStatusNotifier& _connectivity;
    std::unique_ptr<ClockTimer> _countdownTimer;
    std::unique_ptr<ClockTimer> _pollTimer;
    bool _isClosed = false;
};
