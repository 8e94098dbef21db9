/*
 * Shows a dialog's content in a modal card and passes back how it ended as a bool. showOrderDialog
 * waits on the card's route, and closeOrderDialog completes that same route from inside the
 * content, which lets the wait go on. finishConfirmation links the two: it waits for the change
 * and closes with true only if it was done.
 */
#include "pos/presentation/screens/orders/order_dialog_frame.h"

#include "core/controls/icon_view.h"
#include "core/controls/kestro_icon_button.h"
#include "pos/presentation/components/tone_style.h"
#include "ui/fluid_modal_container.h"
#include "ui/route.h"
#include "ui/snack_bar.h"

#include <QPointer>

KestroIconButton* makeDialogCloseButton(const QString& objectName, QWidget* parent)
{
    auto* close = new KestroIconButton(QStringLiteral("close"), QStringLiteral("Close"), parent);
    close->setObjectName(objectName);
    close->setFixedSize(48, 48);
    return close;
}

QCoro::Task<bool> showOrderDialog(QWidget* context, QWidget* dialog, KestroIconButton* closeButton,
                                  OrderDialogFrame frame)
{
    FluidModalContainer::Parameters parameters;
    parameters.title = frame.title;
    parameters.subtitle = frame.subtitle;
    parameters.leading = new IconView(frame.icon, 28, frame.iconColor);
    parameters.headerActions = closeButton;
    parameters.child = dialog;
    parameters.width = frame.width;
    auto* card = new FluidModalContainer(std::move(parameters));
    const std::optional<bool> result = co_await FluidModalContainer::show<bool>(context, card, false);
    // A card that closes without a result counts as false, so callers treat it like a cancelled
    // dialog.
    co_return result.value_or(false);
}

void closeOrderDialog(QWidget* content, bool result)
{
    // Does nothing when the content sits in no route.
    if (Route* route = Route::of(content)) {
        route->complete(result);
    }
}

QCoro::Task<> finishConfirmation(QWidget* dialog, const Clock& clock,
                                 QCoro::Task<std::optional<OrderChangeOutcome>> confirmation)
{
    // The dialog may be destroyed during the wait. The QPointer then turns null, where the raw
    // pointer would dangle, and it is tested before the route check uses it.
    const QPointer<QWidget> shown(dialog);
    const std::optional<OrderChangeOutcome> outcome = co_await std::move(confirmation);
    if (!shown || !outcome || !Route::isMounted(shown)) {
        co_return;
    }
    if (outcome->notice) {
        SnackBar::showMessage(shown, clock, outcome->notice->text, tone_style::snackBarKind(outcome->notice->tone));
    }
    // A change that was not done leaves the dialog open under its notice, so the cashier can try
    // again.
    if (outcome->isDone) {
        closeOrderDialog(shown, true);
    }
}
