#pragma once

#include "pos/presentation/screens/shift/shift_gate_controller.h"

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class KestroAsyncButton;
class KestroTextField;
class QLabel;
class QStackedWidget;
class ThemedLabel;
class KestroChip;

// The page between a staff sign-in and the register when the till has no open
// shift: the open-shift form with its float presets, or the running shift's
// card, and "Switch Cashier". It leaves only by replacing itself.
class ShiftGateScreen : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void(QWidget* screen)> enterRegister;
        std::function<void(QWidget* screen)> backToPinPad;
    };

    static constexpr int maxBodyWidth = 520;

    // Both notifiers must outlive the screen.
    ShiftGateScreen(ShiftNotifier& shift, AuthNotifier& auth, Actions actions, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* _buildAppBar();
    QWidget* _buildVerifying();
    QWidget* _buildOpenShiftForm();
    QWidget* _buildPresetChip(const FloatPreset& preset);
    QWidget* _buildActiveShiftCard();
    QWidget* _buildMetricTile(const QString& caption, ThemedLabel*& value);
    void _render();
    QCoro::Task<> _handleOpenShift();
    QCoro::Task<> _handleLogout();

    ShiftGateController _controller;
    ShiftNotifier& _shift;
    AuthNotifier& _auth;
    Actions _actions;
    QStackedWidget* _body = nullptr;
    ThemedLabel* _floatPrompt = nullptr;
    QList<KestroChip*> _presetChips;
    KestroTextField* _floatField = nullptr;
    KestroTextField* _notesField = nullptr;
    ThemedLabel* _error = nullptr;
    KestroAsyncButton* _openButton = nullptr;
    ThemedLabel* _shiftLine = nullptr;
    ThemedLabel* _openingFloat = nullptr;
    ThemedLabel* _cashierOnDuty = nullptr;
};
