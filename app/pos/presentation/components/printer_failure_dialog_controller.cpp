/*
 * Carries a failed print job through recovery: idle, then busy with a retry or a reroute, then
 * either idle again with an error or closed with an outcome. The job, the printers and the two
 * actions are fixed at construction; what changes lives in the notifier's state, which each step
 * copies, edits and sets as a whole. retry() and sendToBackup() share _resend(), which marks the
 * state busy, awaits the caller's action and hands the answer to _finish(). The texts and flags
 * for the dialog are worked out from result and state when asked for.
 */
#include "pos/presentation/components/printer_failure_dialog_controller.h"
#include "engine/while_alive.h"

#include <exception>
#include <utility>

static QList<DiscoveredPrinter> candidatesFor(const QList<DiscoveredPrinter>& available,
                                              const std::optional<DiscoveredPrinter>& failed)
{
    QList<DiscoveredPrinter> candidates;
    for (const DiscoveredPrinter& printer : available) {
        // Compares by id alone, so another printer with the same name as the failed one stays a
        // candidate.
        if (!failed || printer.id != failed->id) {
            candidates.append(printer);
        }
    }
    return candidates;
}

static PrinterFailureDialogState opening(const QList<DiscoveredPrinter>& candidates)
{
    PrinterFailureDialogState state;
    // The first candidate is preselected so that a reroute needs no choice; with no candidates the
    // selection stays empty and canSendToBackup() is false.
    if (!candidates.isEmpty()) {
        state.selectedBackup = candidates.first();
    }
    return state;
}

// The base class is initialised before the members, so the opening state reads the parameters
// before they are moved from. _candidates then reads the members instead, which relies on the
// header declaring _availablePrinters and _result ahead of it.
PrinterFailureDialogController::PrinterFailureDialogController(QList<DiscoveredPrinter> availablePrinters,
                                                               PrintDispatchResult result, PrintRetryAction onRetry,
                                                               PrintRerouteAction onSendToBackup, QObject* parent)
    : Notifier<PrinterFailureDialogState>(opening(candidatesFor(availablePrinters, result.printer())), parent)
    , _availablePrinters(std::move(availablePrinters))
    , _result(std::move(result))
    , _onRetry(std::move(onRetry))
    , _onSendToBackup(std::move(onSendToBackup))
    , _candidates(candidatesFor(_availablePrinters, _result.printer()))
{
}

QString PrinterFailureDialogController::jobTitle() const
{
    return _result.jobTitle().value_or(QStringLiteral("Thermal Print Job"));
}

QString PrinterFailureDialogController::printerName() const
{
    return _result.printer() ? _result.printer()->name : QStringLiteral("Target Printer");
}

std::optional<QString> PrinterFailureDialogController::transportLabel() const
{
    return _result.printer() ? std::optional(_result.printer()->transport.label()) : std::nullopt;
}

std::optional<QString> PrinterFailureDialogController::addressLine() const
{
    if (!_result.printer()) {
        return std::nullopt;
    }
    const DiscoveredPrinter& printer = *_result.printer();
    return QStringLiteral("Address: %1:%2 (%3)")
        .arg(printer.ipAddress)
        .arg(printer.port)
        .arg(printer.paperWidth.label());
}

QString PrinterFailureDialogController::errorText() const
{
    // The error of the latest retry or reroute wins over the one the dialog opened with; an empty
    // text in the result counts as no text.
    if (state().localError) {
        return *state().localError;
    }
    const std::optional<QString>& error = _result.error();
    return error && !error->isEmpty() ? *error : QStringLiteral("Printer did not respond within timeout.");
}

QString PrinterFailureDialogController::candidateText(const DiscoveredPrinter& printer)
{
    // Both values go in through one arg() call, so a printer name containing "%2" is shown as it
    // is, not filled with the address.
    return QStringLiteral("%1 (%2)").arg(printer.name, printer.ipAddress);
}

QString PrinterFailureDialogController::candidateIcon(const DiscoveredPrinter& printer)
{
    return printer.transport == PrinterTransportType::network ? QStringLiteral("lan") : QStringLiteral("usb");
}

bool PrinterFailureDialogController::canSendToBackup() const
{
    return !_candidates.isEmpty() && state().selectedBackup.has_value();
}

bool PrinterFailureDialogController::isBusy() const
{
    return state().isRetrying || state().isRerouting;
}

QString PrinterFailureDialogController::retryLabel() const
{
    return state().isRetrying ? QStringLiteral("Retrying...") : QStringLiteral("Retry Print");
}

QString PrinterFailureDialogController::sendToBackupLabel() const
{
    return state().isRerouting ? QStringLiteral("Rerouting...") : QStringLiteral("Send to Backup");
}

bool PrinterFailureDialogController::_isIdle() const
{
    // Asks whether an outcome exists, not what it is: a dismissed dialog holds false and still
    // counts as closed.
    return !isBusy() && !state().outcome;
}

void PrinterFailureDialogController::selectBackup(qsizetype candidateIndex)
{
    // The index counts in backupCandidates(), not in the available printers: with A, B and C
    // available and B failed, index 1 is C.
    if (!_isIdle() || candidateIndex < 0 || candidateIndex >= _candidates.size()) {
        return;
    }
    PrinterFailureDialogState next = state();
    next.selectedBackup = _candidates[candidateIndex];
    setStateAlways(std::move(next));
}

void PrinterFailureDialogController::dismiss()
{
    if (!_isIdle()) {
        return;
    }
    PrinterFailureDialogState next = state();
    next.outcome = false;
    setStateAlways(std::move(next));
}

QCoro::Task<> PrinterFailureDialogController::retry()
{
    return _resend(false);
}

QCoro::Task<> PrinterFailureDialogController::sendToBackup()
{
    return _resend(true);
}

QCoro::Task<> PrinterFailureDialogController::_resend(bool isReroute)
{
    if (!_isIdle() || (isReroute && !canSendToBackup())) {
        co_return;
    }
    _lightTap();
    // The busy flag is set before the wait below, so a second tap in the meantime fails the idle
    // check and cannot print twice. The old local error goes too, and errorText() falls back to
    // the result's error while the attempt runs.
    PrinterFailureDialogState busy = state();
    (isReroute ? busy.isRerouting : busy.isRetrying) = true;
    busy.localError.reset();
    setStateAlways(std::move(busy));

    std::optional<PrintDispatchResult> result;
    std::optional<QString> failure;
    try {
        if (isReroute) {
            // The selection is present here: canSendToBackup() was checked above, and
            // selectBackup() refuses changes while busy.
            result = co_await whileAlive(this, _onSendToBackup(*state().selectedBackup));
        } else {
            result = co_await whileAlive(this, _onRetry());
        }
    } catch (const std::exception& error) {
        // Leaves `result` empty, so the exception ends below as a failed attempt with this text.
        failure = QString::fromUtf8(error.what());
    }
    // A dialog closed meanwhile shows nothing more.
    if (result) {
        _finish(result->isSuccess(), result->error(), isReroute);
    } else {
        _finish(false, failure, isReroute);
    }
}

void PrinterFailureDialogController::_finish(bool isSuccess, const std::optional<QString>& error, bool isReroute)
{
    // Both flags are cleared whichever attempt ran. A failure leaves the outcome unset, which
    // makes the dialog idle again and allows another try; a success sets it, and later calls are
    // then ignored.
    PrinterFailureDialogState next = state();
    next.isRetrying = false;
    next.isRerouting = false;
    if (isSuccess) {
        next.outcome = true;
    } else {
        // An empty error text counts as missing: a failed reroute with "" shows "Backup print
        // failed."
        const bool hasText = error && !error->isEmpty();
        next.localError = hasText ? *error
            : isReroute           ? QStringLiteral("Backup print failed.")
                                  : QStringLiteral("Retry attempt failed.");
    }
    setStateAlways(std::move(next));
}
