#pragma once

#include "core/models/checkout_result.h"
#include "core/state/notifier.h"
#include "pos/presentation/screens/checkout/auto_clear_countdown.h"
#include "pos/services/printer/dispatch/print_dispatch_result.h"
#include "pos/services/printer/dispatch/print_job.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class Clock;

struct CheckoutSuccessState {
    bool isPrintingReceipt = false;
    bool isPrintingKitchen = false;

    bool operator==(const CheckoutSuccessState&) const = default;
};

// One line of the invoice summary.
struct SummaryRow {
    QString label;
    QString value;
    bool isBold = false;
    bool isSuccess = false;

    bool operator==(const SummaryRow&) const = default;
};

// The settled sale's stage without a window: what it shows, its countdown,
// and the prints asked for on demand (their failures open the printer's
// failure dialog; only a success is confirmed).
class CheckoutSuccessController : public Notifier<CheckoutSuccessState> {
    Q_OBJECT

public:
    // Prints one document of the sale over the stage's screen.
    using Print = std::function<QCoro::Task<PrintDispatchResult>(PrintOrderType type)>;

    CheckoutSuccessController(CheckoutResult result, std::optional<int> autoClearDelaySeconds, const Clock& clock,
                              Print print, std::function<void()> onNewOrder, QObject* parent = nullptr);

    const CheckoutResult& result() const { return _result; }
    AutoClearCountdown& countdown() { return _countdown; }

    QString headline() const;
    QString tenderBadge() const;
    bool showsChange() const;
    QString changeText() const;
    QString tenderedLine() const;
    QList<SummaryRow> summaryRows() const;
    QString startNewOrderLabel() const;

    // The stage's first frame: the countdown starts.
    void firstFrame();
    // "Tax Invoice" (receipt) or "Kitchen Ticket" (kitchen docket): the
    // notice to show after a successful print, none otherwise.
    QCoro::Task<std::optional<QString>> printDocument(PrintOrderType type);
    void startNewOrder();

private:
    void _setPrinting(PrintOrderType type, bool isPrinting);

    CheckoutResult _result;
    AutoClearCountdown _countdown;
    Print _print;
    std::function<void()> _onNewOrder;
};
