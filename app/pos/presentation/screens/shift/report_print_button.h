#pragma once

#include "core/controls/kestro_async_button.h"
#include "pos/services/printer/dispatch/print_job.h"

#include <QString>

class Clock;
class PrinterOrderDispatcher;

// "Print X-Slip" / "Print Z-Slip": prints the report on the cashier printer as
// often as asked, showing "Printing..." and its spinner while a print runs, and
// a success notice once one went out. A failed print is the dispatcher's to show.
class ReportPrintButton : public KestroAsyncButton {
    Q_OBJECT

public:
    // The printer and the clock must outlive the button.
    ReportPrintButton(QString label, QString successMessage, PrintJob job, PrinterOrderDispatcher& printer,
                      const Clock& clock, QWidget* parent = nullptr);

private:
    QCoro::Task<> _print();

    QString _label;
    QString _successMessage;
    PrintJob _job;
    PrinterOrderDispatcher& _printer;
    const Clock& _clock;
};
