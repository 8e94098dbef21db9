/*
 * Takes a cash movement from the typed form to a recorded result. submit checks the form, asks for
 * a manager's PIN when the type is paid-out, and hands over to _record, which raises the
 * submitting flag, builds the payload and awaits recordAndPrint. That free coroutine works on its
 * own copies and on the notifier and printer directly, so it needs nothing of the controller,
 * while whileAlive ties the wait to the controller's life. Failures reach the form as text in the
 * state: _setError before submission, _fail after it.
 */
#include "pos/presentation/screens/shift/cash_drop_controller.h"

#include "core/config/terminal_config_service.h"
#include "core/models/cash_drop_payload.h"
#include "core/utils/currency_formatter.h"
#include "engine/while_alive.h"
#include "pos/presentation/components/failure_text.h"
#include "pos/providers/shift_notifier.h"
#include "pos/services/manager_authoriser.h"
#include "pos/services/printer/dispatch/printer_order_dispatcher.h"

#include <QDebug>

#include <cmath>

namespace {

const QString invalidAmountMessage = QStringLiteral("Please enter a valid cash amount greater than zero.");
const QString missingNotesMessage = QStringLiteral("Reason notes are required for till auditing.");
const QString notRecordedMessage = QStringLiteral("Cash movement was not recorded.");

// first() needs a non-empty list, so both branches of reasonsFor must keep at least one entry. For
// paid_in this gives drawer_float_addition, the same as the default state.
QString firstReasonOf(const QString& dropType)
{
    return CashDropController::reasonsFor(dropType).first().code;
}

// Any failure of the voucher is only logged: the movement is recorded either way.
// Takes nothing of the dialog, which may be gone by the time the result is in.
QCoro::Task<> printVoucher(PrinterOrderDispatcher& printer, CashDropPrintJob job, QPointer<QObject> printContext)
{
    // If a print failure escaped, the caller would report a recorded movement as failed, and the
    // cashier might enter it twice.
    try {
        // Named first: a temporary made inside a co_await is destroyed twice under GCC 12.
        PrintJob document = std::move(job);
        co_await printer.print(std::move(document), std::move(printContext));
    } catch (const std::exception& error) {
        qWarning().noquote() << QStringLiteral("⚠️ [CashDropController]: voucher not printed: %1")
                                    .arg(QString::fromUtf8(error.what()));
    }
}

// Records the movement, then prints its voucher when the back end or the
// drawer took it. It holds what it needs, so both run to the end even when
// the dialog closes meanwhile.
QCoro::Task<std::optional<CashDropResult>> recordAndPrint(ShiftNotifier& shift, PrinterOrderDispatcher& printer,
                                                          CashDropPayload payload, QString cashierName,
                                                          QPointer<QObject> printContext)
{
    // Passed without a move, because the voucher below still needs the type, amount and notes.
    std::optional<CashDropResult> result = co_await shift.recordCashDrop(payload);
    // A missing or refused result prints nothing, so a voucher exists only for a movement that was
    // taken.
    if (result && result->success) {
        CashDropPrintJob voucher{*result, cashierName, payload.type, payload.amount, payload.reasonNotes};
        co_await printVoucher(printer, std::move(voucher), std::move(printContext));
    }
    co_return result;
}

} // namespace

CashDropController::CashDropController(ShiftNotifier& shift, PrinterOrderDispatcher& printer,
                                       const TerminalConfigService& config, QObject* parent)
    : Notifier<CashDropState>(CashDropState{}, parent)
    , _shift(shift)
    , _printer(printer)
    , _config(config)
{
}

QList<CashDropReason> CashDropController::reasonsFor(const QString& dropType)
{
    // Only the exact pay-in code gets this list; any other type falls through to the paid-out
    // reasons.
    if (dropType == payIn) {
        return {{QStringLiteral("drawer_float_addition"), QStringLiteral("Change Replenishment / Safe Cash")},
                {QStringLiteral("safe_deposit"), QStringLiteral("Back Safe Float Injection")},
                {QStringLiteral("other_in"), QStringLiteral("Other Cash Addition")}};
    }
    return {{QStringLiteral("general_expense"), QStringLiteral("Cleaning / Ice / Urgent Supplies")},
            {QStringLiteral("supplier_payment"), QStringLiteral("Dairy / Produce Supplier Invoice")},
            {QStringLiteral("kitchen_expense"), QStringLiteral("Kitchen Petty Cash")},
            {QStringLiteral("other_out"), QStringLiteral("Other Petty Expense")}};
}

CashDropTypeTexts CashDropController::textsFor(const QString& dropType)
{
    // Same rule as in reasonsFor, so the texts and the reasons on offer agree for any type.
    if (dropType == payIn) {
        return {QStringLiteral("Add change or cash to till drawer"), QStringLiteral("Deposit"),
                QStringLiteral("e.g., Added Rs. 2000 in 100-rupee notes from safe"), QStringLiteral("Deposit Cash"),
                true};
    }
    return {QStringLiteral("Record petty expense from till drawer"), QStringLiteral("Withdraw"),
            QStringLiteral("e.g., Bought 2 bags of ice for cold brew bar"), QStringLiteral("Record Expense"), false};
}

std::optional<double> CashDropController::readAmount(const QString& text)
{
    bool isNumber = false;
    const double amount = text.trimmed().toDouble(&isNumber);
    // toDouble accepts "nan" and "inf"; neither is an amount of cash.
    if (!isNumber || !std::isfinite(amount) || amount <= 0) {
        return std::nullopt;
    }
    return amount;
}

void CashDropController::changeType(const QString& dropType)
{
    CashDropState next = state();
    next.dropType = dropType;
    // The two types share no reason code, so the old one would not fit the new list. Choosing the
    // same type again also returns to its first reason.
    next.reasonCode = firstReasonOf(dropType);
    next.errorText.reset();
    setState(std::move(next));
}

void CashDropController::chooseReason(const QString& reasonCode)
{
    if (reasonCode.isEmpty()) {
        return;
    }
    // Only the reason changes; an error text on show stays.
    CashDropState next = state();
    next.reasonCode = reasonCode;
    setState(std::move(next));
}

QCoro::Task<std::optional<CashDropResult>> CashDropController::submit(QString amountText, QString notesText,
                                                                      ManagerAuthoriser& authoriser,
                                                                      QPointer<QObject> printContext)
{
    // A submission already being recorded keeps its state, and the second call returns nothing.
    if (state().isSubmitting) {
        co_return std::nullopt;
    }
    const std::optional<double> amount = readAmount(amountText);
    const QString notes = notesText.trimmed();
    // Past this check the amount holds a value, which the dereferences below rely on. On failure
    // the reason is already in the state.
    if (!_isValid(amount, notes)) {
        co_return std::nullopt;
    }
    std::optional<QString> managerPin;
    // Money leaving the drawer needs a manager; a pay-in goes on with no PIN in its payload.
    if (state().dropType == payOut) {
        const QString description =
            QStringLiteral("Authorize Paid Out expense of %1").arg(CurrencyFormatter::format(*amount));
        // Asked before anything is sent, so a declined consent leaves no movement behind. The
        // reason code goes along with the description.
        managerPin = co_await whileAlive(this, authoriser.pinFor(description, state().reasonCode));
        if (!managerPin) {
            co_return std::nullopt;
        }
    }
    co_return co_await _record(*amount, notes, std::move(managerPin), std::move(printContext));
}

bool CashDropController::_isValid(const std::optional<double>& amount, const QString& notes)
{
    // The amount is checked first and only one message is shown: with both fields empty, the
    // cashier sees the one about the amount.
    if (!amount) {
        _setError(invalidAmountMessage);
        return false;
    }
    if (notes.isEmpty()) {
        _setError(missingNotesMessage);
        return false;
    }
    return true;
}

QCoro::Task<std::optional<CashDropResult>> CashDropController::_record(double amount, QString notes,
                                                                       std::optional<QString> managerPin,
                                                                       QPointer<QObject> printContext)
{
    // Raising the flag makes submit turn away further calls, and the text of an earlier failure is
    // cleared for the new try.
    CashDropState busy = state();
    busy.isSubmitting = true;
    busy.errorText.reset();
    setState(std::move(busy));

    CashDropPayload payload;
    // Type and reason come from the state, whereas the amount and notes were passed in as submit
    // checked them.
    payload.type = state().dropType;
    payload.amount = amount;
    payload.reasonCode = state().reasonCode;
    payload.reasonNotes = notes;
    payload.managerPin = std::move(managerPin);

    const QString staffName = _config.staffName().value_or(QString());
    // A staff name that is unset and one that is empty both end as "Cashier" on the voucher.
    const QString cashierName = staffName.isEmpty() ? QStringLiteral("Cashier") : staffName;
    std::optional<CashDropResult> result;
    try {
        // The payload and name are copied into the task, so recording and printing do not depend
        // on this frame. printVoucher handles its own exceptions, so one caught here comes from
        // before the printing.
        result = co_await whileAlive(this, recordAndPrint(_shift, _printer, payload, cashierName, printContext));
    } catch (const std::exception& error) {
        _fail(FailureText::withoutExceptionMarks(error));
        co_return std::nullopt;
    }
    if (result && !result->success) {
        // A refusal without a message of its own still gets a text, so the form never shows an
        // empty error.
        _fail(result->message.isEmpty() ? notRecordedMessage : result->message);
        co_return std::nullopt;
    }
    // Only the flag needs lowering, as the error text was cleared when the submission began.
    CashDropState done = state();
    done.isSubmitting = false;
    setState(std::move(done));
    co_return result;
}

// Unlike _setError, this also lowers the submitting flag; without that the form could not be sent
// again after a failure.
void CashDropController::_fail(const QString& text)
{
    CashDropState failed = state();
    failed.isSubmitting = false;
    failed.errorText = text;
    setState(std::move(failed));
}

// Used while the form is being checked, before the submitting flag is raised, so only the text
// changes.
void CashDropController::_setError(std::optional<QString> text)
{
    CashDropState next = state();
    next.errorText = std::move(text);
    setState(std::move(next));
}
