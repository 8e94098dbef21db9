#pragma once

#include "core/models/checkout_result.h"

#include <qcoro/qcorotask.h>

class PosSettingsNotifier;
class PrinterOrderDispatcher;

// The automatic prints of a settled sale: the customer receipt, then the
// kitchen docket, each when the settings ask for it. They belong to the sale,
// not to the screen that shows it: they start when checkout completes and run
// to the end however soon the success stage clears. Nothing is shown: no
// failure dialog opens, and failures are logged.
class SettledSalePrints {
public:
    // Both must outlive every print started here.
    SettledSalePrints(PrinterOrderDispatcher& dispatcher, const PosSettingsNotifier& settings);

    // Starts the prints of `result` without waiting for them.
    void start(const CheckoutResult& result);
    // The prints of `result`, one after the other; never fails.
    QCoro::Task<> print(CheckoutResult result);

private:
    PrinterOrderDispatcher& _dispatcher;
    const PosSettingsNotifier& _settings;
};
