/*
 * Sends a print job to the dispatcher on each press, changes the label while waiting and restores
 * it if the button is still shown.
 */
#include "pos/presentation/screens/shift/report_print_button.h"

#include "core/theme/app_icons.h"
#include "pos/services/printer/dispatch/printer_order_dispatcher.h"
#include "ui/route.h"
#include "ui/snack_bar.h"

#include <QPointer>

// The base class is initialised first, so it reads `label` before the move into `_label`.
ReportPrintButton::ReportPrintButton(QString label, QString successMessage, PrintJob job,
                                     PrinterOrderDispatcher& printer, const Clock& clock, QWidget* parent)
    : KestroAsyncButton(label, parent)
    , _label(std::move(label))
    , _successMessage(std::move(successMessage))
    , _job(std::move(job))
    , _printer(printer)
    , _clock(clock)
{
    setVariant(KestroButtonVariant::outline);
    setIcon(AppIcons::icon(QStringLiteral("print")));
    setOnPressed([this] { return _print(); });
}

QCoro::Task<> ReportPrintButton::_print()
{
    const QPointer<ReportPrintButton> self(this);
    setText(QStringLiteral("Printing..."));
    // A copy is sent, so the stored job is still there for the next press.
    PrintJob job = _job;
    const PrintDispatchResult result = co_await _printer.print(std::move(job), PrintContext(this));
    // The button may be destroyed during the print, so `self` is checked before any member is
    // used.
    if (!self || !Route::isMounted(self)) {
        co_return;
    }
    // Restored after success and failure alike.
    setText(_label);
    if (result.isSuccess()) {
        SnackBar::showMessage(this, _clock, _successMessage, SnackBarKind::success);
    }
}
