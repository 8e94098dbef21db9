#pragma once

#include "core/controls/kestro_dialog_frame.h"
#include "pos/presentation/components/manager_pin_dialog_controller.h"
#include "ui/dialog_route.h"

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class AuthNotifier;
class AuthRepository;
class Clock;
class ConnectivityStatusNotifier;
class KestroAsyncButton;
class KestroNumericPad;
class KestroPinDots;
class PosSettingsNotifier;
class QLabel;
class QStackedLayout;
class QVBoxLayout;
class ThemedLabel;

// What the manager dialog works with; every one must outlive the dialogs it opens.
struct ManagerPinDialogServices {
    AuthRepository& auth;
    const AuthNotifier& session;
    const PosSettingsNotifier& settings;
    const ConnectivityStatusNotifier& connectivity;
    const Clock& clock;
};

// The one dialog in which a supervisor consents to a sensitive action: a PIN
// typed here, or a WhatsApp approval from a manager's phone. A card at most
// 380 wide whose content scrolls on a short window; a tap beside it never
// closes it, Escape and "Cancel" do.
class ManagerPinDialog : public KestroDialogFrame {
    Q_OBJECT

public:
    static constexpr int maxWidth = 380;

    ManagerPinDialog(ManagerPinDialogController::Request request, const ManagerPinDialogServices& services,
                     QWidget* parent = nullptr);

    // The three entry points, each over `context`'s screen.
    static QCoro::Task<bool> show(QWidget* context, ManagerPinDialogServices services, QString description,
                                  QString actionType, double impactAmount = 0);
    static QCoro::Task<std::optional<QString>> showForPin(QWidget* context, ManagerPinDialogServices services,
                                                          QString description, QString actionType,
                                                          double impactAmount = 0);
    static QCoro::Task<std::optional<ManagerAuthorizationResult>> showForAuth(QWidget* context,
                                                                              ManagerPinDialogServices services,
                                                                              QString description, double impactAmount);

    // How the dialog opens: a tap beside it does not close it.
    static DialogOptions dialogOptions();

    ManagerPinDialogController& controller() { return _controller; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    static QCoro::Task<std::optional<ManagerPinCompletion>> _open(QWidget* context, ManagerPinDialogServices services,
                                                                  ManagerPinDialogController::Request request);

    QWidget* _buildPinEntryView();
    QWidget* _buildSelectManagerView();
    QWidget* _buildWaitingRemoteApprovalView();
    void _renderManagerTiles();
    void _render();
    void _close(const ManagerPinCompletion& completion);

    ManagerPinDialogController _controller;
    QStackedLayout* _views = nullptr;
    // PIN view.
    KestroPinDots* _dots = nullptr;
    ThemedLabel* _pinStatus = nullptr;
    KestroNumericPad* _pad = nullptr;
    KestroAsyncButton* _requestApproval = nullptr;
    ThemedLabel* _offlineNote = nullptr;
    KestroAsyncButton* _cancel = nullptr;
    // Supervisor choice view.
    ThemedLabel* _choiceError = nullptr;
    QVBoxLayout* _managerTiles = nullptr;
    QList<KestroAsyncButton*> _tiles;
    QList<StaffUser> _tileManagers;
    KestroAsyncButton* _backToPin = nullptr;
    // Waiting view.
    ThemedLabel* _deliveredTo = nullptr;
    ThemedLabel* _expiresIn = nullptr;
};
