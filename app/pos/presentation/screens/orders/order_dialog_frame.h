#pragma once

#include "core/theme/kestro_colors_extension.h"
#include "pos/presentation/screens/orders/order_change_outcome.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class Clock;
class KestroIconButton;
class QWidget;

// The card a void or refund dialog sits in: an icon, title and subtitle, the
// dialog's own close button (so it can be disabled while busy), and no way out
// by tapping beside it.
struct OrderDialogFrame {
    QString title;
    QString subtitle;
    QString icon;
    KestroColorRole iconColor = &KestroColorsExtension::danger;
    int width = 520;
};

KestroIconButton* makeDialogCloseButton(const QString& objectName, QWidget* parent);

// Opens `dialog` in its frame over `context`; true only when it closed with true.
QCoro::Task<bool> showOrderDialog(QWidget* context, QWidget* dialog, KestroIconButton* closeButton,
                                  OrderDialogFrame frame);

// Closes the dialog `content` sits in with `result`.
void closeOrderDialog(QWidget* content, bool result);

// Awaits a dialog's confirmation, then, while the dialog is still shown, shows
// its notice and closes it with true once the change is done.
QCoro::Task<> finishConfirmation(QWidget* dialog, const Clock& clock,
                                 QCoro::Task<std::optional<OrderChangeOutcome>> confirmation);
