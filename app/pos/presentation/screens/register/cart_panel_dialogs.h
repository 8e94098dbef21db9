#pragma once

#include "core/controls/kestro_dialog_frame.h"

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class KestroTextField;

// What the table dialog closed with: a table text (maybe blank), or "Clear".
struct TableChoice {
    bool isCleared = false;
    QString text;
};

// "Assign Dining Table": a table number prefilled with the current one.
class TableNumberDialog : public KestroDialogFrame {
    Q_OBJECT

public:
    explicit TableNumberDialog(const std::optional<QString>& current, QWidget* parent = nullptr);

    // None when dismissed: nothing changes then.
    static QCoro::Task<std::optional<TableChoice>> show(QWidget* context, std::optional<QString> current);

private:
    void _close(TableChoice choice);

    KestroTextField* _field;
};

// "Detach Ticket from Register?": true when the cashier detaches.
class DetachTicketDialog : public KestroDialogFrame {
    Q_OBJECT

public:
    explicit DetachTicketDialog(std::optional<qint64> orderId, QWidget* parent = nullptr);

    static QString message(std::optional<qint64> orderId);
    static QCoro::Task<bool> show(QWidget* context, std::optional<qint64> orderId);

private:
    void _close(bool isDetached);
};
