#pragma once

#include "pos/presentation/screens/shift/cash_drop_controller.h"
#include "pos/presentation/screens/shift/till_collaborators.h"

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class DismissLock;
class ErrorBox;
class IconView;
class KestroAsyncButton;
class KestroChip;
class KestroTextField;
class QComboBox;
class QLabel;
class ThemedLabel;

// Records a paid-in or a paid-out of the open shift: type, amount, reason and
// audit notes, a manager's PIN for a paid-out, then the voucher. Completes with
// the recorded movement; while it is being recorded the dialog stays.
class CashDropDialog : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 580;

    explicit CashDropDialog(TillCollaborators till, QWidget* parent = nullptr);

    // None when closed without recording.
    static QCoro::Task<std::optional<CashDropResult>> show(QWidget* context, TillCollaborators till);
    static QWidget* makeCard(TillCollaborators till);

private:
    QWidget* _buildLeading();
    QWidget* _buildTypeSelector();
    QWidget* _buildQuickAmounts();
    QWidget* _buildFooter();
    void _render();
    void _fillReasons();
    QCoro::Task<> _handleSubmit();

    TillCollaborators _till;
    CashDropController* _controller;
    DismissLock* _dismissLock;
    QWidget* _leading = nullptr;
    IconView* _payInMark = nullptr;
    IconView* _payOutMark = nullptr;
    KestroChip* _payInHalf = nullptr;
    KestroChip* _payOutHalf = nullptr;
    ThemedLabel* _amountCaption = nullptr;
    KestroTextField* _amountField = nullptr;
    QComboBox* _reasons = nullptr;
    KestroTextField* _notesField = nullptr;
    ErrorBox* _error = nullptr;
    QWidget* _footer = nullptr;
    QWidget* _cancel = nullptr;
    KestroAsyncButton* _submit = nullptr;
    QString _shownType;
};
