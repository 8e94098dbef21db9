#pragma once

#include "pos/services/printer/dispatch/print_dispatch_result.h"
#include "pos/services/printer/models/discovered_printer.h"

#include <QList>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>

// Resends a failed result's bytes, to its own printer or to the one chosen.
using PrintRetryAction = std::function<QCoro::Task<PrintDispatchResult>()>;
using PrintRerouteAction = std::function<QCoro::Task<PrintDispatchResult>(DiscoveredPrinter)>;

// How the dispatcher shows a failed print to the screen that asked for it.
// The printing logic knows no widgets: the screens register the real dialog,
// tests their own presenter.
class PrinterFailurePresenter {
public:
    virtual ~PrinterFailurePresenter() = default;

    // Whether `context` is a screen still shown, over which a dialog may open.
    virtual bool isMounted(const QObject* context) const = 0;
    // Yes when a retry or reroute from the dialog printed, no when dismissed.
    virtual QCoro::Task<bool> show(QObject* context, QList<DiscoveredPrinter> availablePrinters,
                                   PrintDispatchResult result, PrintRetryAction onRetry,
                                   PrintRerouteAction onSendToBackup) = 0;
};
