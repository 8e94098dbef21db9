#pragma once

#include "pos/presentation/screens/shift/shift_resolution_action.h"
#include "pos/presentation/screens/shift/shift_resolution_controller.h"
#include "pos/presentation/screens/shift/till_collaborators.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class DismissLock;
class ErrorBox;
class KestroAsyncButton;
class KestroTextField;
class StaffAvatarSwitcher;
class ThemedLabel;
class KestroTextButton;

// Shown when open orders stand in the way of ending a shift, and for a
// handover: settle them in the orders hub, hand the till to an incoming
// cashier (their PIN), or void them as waste with a manager's PIN and close.
// While a handover or a waste close is in flight nothing else can start and
// the dialog stays.
class ShiftResolutionDialog : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 580;
    static constexpr int tabAreaHeight = 300;

    ShiftResolutionDialog(TillCollaborators till, qint64 openOrders, double balanceDue, QWidget* parent = nullptr);

    // None when closed without a choice.
    static QCoro::Task<std::optional<ShiftResolutionAction>> show(QWidget* context, TillCollaborators till,
                                                                  qint64 openOrders, double balanceDue);
    static QWidget* makeCard(TillCollaborators till, qint64 openOrders, double balanceDue);

private:
    QWidget* _buildSummary();
    QWidget* _buildHandoverTab();
    QWidget* _buildWasteTab();
    void _render();
    void _closeWith(ShiftResolutionAction action);
    QCoro::Task<> _handleHandover();
    QCoro::Task<> _handleWasteClose();

    TillCollaborators _till;
    ShiftResolutionController* _controller;
    DismissLock* _dismissLock;
    KestroTextButton* _settle = nullptr;
    ErrorBox* _errorAbove = nullptr;
    ThemedLabel* _errorBelow = nullptr;
    StaffAvatarSwitcher* _candidates = nullptr;
    ThemedLabel* _noCandidates = nullptr;
    KestroTextField* _pinField = nullptr;
    KestroAsyncButton* _handoverButton = nullptr;
    KestroTextField* _noteField = nullptr;
    KestroAsyncButton* _wasteButton = nullptr;
};
