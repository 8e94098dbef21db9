#pragma once

#include "core/state/notifier.h"
#include "pos/services/printer/dispatch/print_dispatch_result.h"
#include "pos/services/printer/dispatch/printer_failure_presenter.h"
#include "pos/services/printer/models/discovered_printer.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

struct PrinterFailureDialogState {
    std::optional<DiscoveredPrinter> selectedBackup;
    bool isRetrying = false;
    bool isRerouting = false;
    std::optional<QString> localError; // replaces the result's error once a retry or reroute failed
    std::optional<bool> outcome;       // set when the dialog closes: yes after a print, no when dismissed
};

// What the printer failure dialog shows and does, without widgets: the failed
// job and printer, the error, the backup printers and the two ways out.
class PrinterFailureDialogController : public Notifier<PrinterFailureDialogState> {
public:
    PrinterFailureDialogController(QList<DiscoveredPrinter> availablePrinters, PrintDispatchResult result,
                                   PrintRetryAction onRetry, PrintRerouteAction onSendToBackup,
                                   QObject* parent = nullptr);

    QString jobTitle() const;
    QString printerName() const;
    // Both absent when the result names no printer.
    std::optional<QString> transportLabel() const;
    std::optional<QString> addressLine() const;
    QString errorText() const;

    // Every available printer except the failed one (all of them when none failed).
    const QList<DiscoveredPrinter>& backupCandidates() const { return _candidates; }
    static QString candidateText(const DiscoveredPrinter& printer);
    // The icon a candidate is listed with: a network one, else USB.
    static QString candidateIcon(const DiscoveredPrinter& printer);
    bool canSendToBackup() const;
    bool isBusy() const;
    QString retryLabel() const;
    QString sendToBackupLabel() const;

    // Each does nothing while a retry or reroute runs, or once closed.
    void selectBackup(qsizetype candidateIndex);
    void dismiss();
    QCoro::Task<> retry();
    QCoro::Task<> sendToBackup();

private:
    // A haptic light tap where the platform has one; desktop terminals do not.
    void _lightTap() const { }
    bool _isIdle() const;
    QCoro::Task<> _resend(bool isReroute);
    void _finish(bool isSuccess, const std::optional<QString>& error, bool isReroute);

    const QList<DiscoveredPrinter> _availablePrinters;
    const PrintDispatchResult _result;
    const PrintRetryAction _onRetry;
    const PrintRerouteAction _onSendToBackup;
    const QList<DiscoveredPrinter> _candidates;
};
