#pragma once

#include "pos/presentation/screens/shift/blind_count_controller.h"
#include "pos/presentation/screens/shift/till_collaborators.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

class DenominationCounter;
class DismissLock;
class ErrorBox;
class KestroAsyncButton;

// The end-of-shift blind count: the drawer counted note by note without the
// expected total in sight, then "Reconcile & Close Shift", which leads to the
// Z-report. A failed close keeps the count; while the close is in flight the
// sheet stays.
class BlindCountSheet : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 720;
    static inline const QString closedWithoutReportNotice =
        QStringLiteral("Shift closed. Please sign in to start the next shift.");

    explicit BlindCountSheet(TillCollaborators till, QWidget* parent = nullptr);

    // Completes when the sheet has closed; callers do not wait on it.
    // Dismissed once the shift has ended, it leads the register to the PIN pad.
    static QCoro::Task<> show(QWidget* context, TillCollaborators till);
    static QWidget* makeCard(TillCollaborators till);

private:
    QWidget* _buildNotice();
    QWidget* _buildFooter();
    void _render();
    QCoro::Task<> _handleCloseShift();

    TillCollaborators _till;
    BlindCountController* _controller;
    DismissLock* _dismissLock;
    DenominationCounter* _counter = nullptr;
    ErrorBox* _error = nullptr;
    QWidget* _footer = nullptr;
    QWidget* _cancelButton = nullptr;
    KestroAsyncButton* _closeButton = nullptr;
};
