#pragma once

#include "pos/presentation/screens/shift/shift_control_center_controller.h"
#include "pos/presentation/screens/shift/till_collaborators.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

class QStackedWidget;
class ThemedLabel;
class TillOperationRow;
class KestroCard;

// The till control centre the register's top bar opens: the open shift at a
// glance and its four operations, cash drop, X-report, handover and end of
// shift, each run by its own dialog and acted on here.
class ShiftControlCenterSheet : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 580;

    explicit ShiftControlCenterSheet(TillCollaborators till, QWidget* parent = nullptr);

    // Completes when the sheet has closed.
    static QCoro::Task<> show(QWidget* context, TillCollaborators till);
    static QWidget* makeCard(TillCollaborators till);

private:
    QWidget* _buildNoShift();
    QWidget* _buildShiftPage();
    QWidget* _buildShiftCard();
    QWidget* _buildMetricCol(const QString& caption, ThemedLabel*& value);
    QWidget* _buildActionButton(const QString& title, const QString& subtitle, const QString& icon,
                                QCoro::Task<> (ShiftControlCenterSheet::*action)(), bool isDestructive);
    void _render();
    void _setHeader(const QString& title, const std::optional<QString>& subtitle);
    QCoro::Task<> _runOperation(QCoro::Task<> (ShiftControlCenterSheet::*action)());
    QCoro::Task<> _recordCashDrop();
    QCoro::Task<> _showXReport();
    QCoro::Task<> _handover();
    QCoro::Task<> _endShift();
    void _follow(TillNextStep step);
    ShiftSummary _shownShift() const;

    TillCollaborators _till;
    ShiftControlCenterController _controller;
    QStackedWidget* _pages = nullptr;
    ThemedLabel* _cashier = nullptr;
    ThemedLabel* _openedAt = nullptr;
    ThemedLabel* _totalOrders = nullptr;
    ThemedLabel* _settledOrders = nullptr;
    ThemedLabel* _openUnpaid = nullptr;
    KestroCard* _warning = nullptr;
    ThemedLabel* _warningText = nullptr;
    QList<TillOperationRow*> _operations;
    bool _isRunning = false;
};
