#pragma once

#include "pos/presentation/screens/auth/pin_pad_controller.h"

#include <QWidget>

#include <functional>

class AppVersionService;
class ErrorBox;
class ConnectivityStatusNotifier;
class KestroBadge;
class KestroNumericPad;
class KestroPinDots;
class QLabel;
class QStackedLayout;
class ThemedLabel;
class StaffAvatarSwitcher;
class TerminalConfigService;

// Where staff sign in on a paired terminal: the staff strip, the PIN dots and
// the numeric pad, the keyboard as well, and the header's way to unpair, to
// switch station and to the printers. Everything shown follows AuthState.
class PinPadScreen : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        // A staff member signed in: on to the register or to the shift gate.
        std::function<void(QWidget* screen, bool hasActiveShift)> signedIn;
        // The terminal was unpaired: back to pairing.
        std::function<void(QWidget* screen)> unpaired;
        std::function<QCoro::Task<>(QWidget* context)> openStationSelector;
        std::function<QCoro::Task<>(QWidget* context)> openPrinterSettings;
        // A notice over the screen (a refusal to unpair).
        std::function<void(QWidget* context, const QString& message)> notify;
    };

    PinPadScreen(AuthNotifier& auth, ShiftNotifier& shift, PinPadController::PendingCount pendingOutbox,
                 const TerminalConfigService& config, ConnectivityStatusNotifier& connectivity,
                 AppVersionService& versions, Actions actions, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* _buildHeader(const TerminalConfigService& config);
    QWidget* _buildColumn(const TerminalConfigService& config, AppVersionService& versions);
    void _render();
    void _renderConnectivity();
    QCoro::Task<> _signOut();

    AuthNotifier& _auth;
    ConnectivityStatusNotifier& _connectivity;
    PinPadController* _controller;
    Actions _actions;
    QWidget* _header = nullptr;
    KestroBadge* _connectivityBadge = nullptr;
    StaffAvatarSwitcher* _staff = nullptr;
    QLabel* _greeting = nullptr;
    ThemedLabel* _prompt = nullptr;
    QStackedLayout* _pinRowViews = nullptr;
    KestroPinDots* _dots = nullptr;
    QLabel* _verifying = nullptr;
    ErrorBox* _error = nullptr;
    KestroNumericPad* _pad = nullptr;
};
