#pragma once

#include "core/controls/kestro_dialog_frame.h"
#include "pos/presentation/components/printer_failure_dialog_controller.h"
#include "pos/services/printer/dispatch/printer_failure_presenter.h"

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

class ErrorBox;
class KestroAsyncButton;
class KestroBadge;
class QComboBox;
class QLabel;

// The dialog over a screen whose print failed: the job, the printer and the
// error, and two ways out: the same bytes again to the same printer, or to a
// backup printer picked from the rest. A tap beside it does not close it.
class PrinterFailureDialog : public KestroDialogFrame {
    Q_OBJECT

public:
    static constexpr int maximumWidth = 480;

    PrinterFailureDialog(QList<DiscoveredPrinter> availablePrinters, PrintDispatchResult result,
                         PrintRetryAction onRetry, PrintRerouteAction onSendToBackup, QWidget* parent = nullptr);

    // Opens the dialog over `context`: yes once a retry or reroute printed, no
    // when dismissed (or when `context` is no longer shown).
    static QCoro::Task<bool> show(QWidget* context, QList<DiscoveredPrinter> availablePrinters,
                                  PrintDispatchResult result, PrintRetryAction onRetry,
                                  PrintRerouteAction onSendToBackup);

    PrinterFailureDialogController& controller() { return _controller; }

private:
    QWidget* _buildHeader();
    QWidget* _buildBody();
    QWidget* _buildActions();
    void _render(const PrinterFailureDialogState& state);

    PrinterFailureDialogController _controller;
    QWidget* _header = nullptr;
    ErrorBox* _error = nullptr;
    QComboBox* _backups = nullptr;
    KestroAsyncButton* _dismiss = nullptr;
    KestroAsyncButton* _sendToBackup = nullptr;
    KestroAsyncButton* _retry = nullptr;
};

// The failure dialog as the printing logic reaches it.
class PrinterFailureDialogPresenter : public PrinterFailurePresenter {
public:
    bool isMounted(const QObject* context) const override;
    QCoro::Task<bool> show(QObject* context, QList<DiscoveredPrinter> availablePrinters, PrintDispatchResult result,
                           PrintRetryAction onRetry, PrintRerouteAction onSendToBackup) override;
};
