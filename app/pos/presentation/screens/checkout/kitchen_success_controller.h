#pragma once

#include "core/state/notifier.h"
#include "pos/presentation/screens/checkout/auto_clear_countdown.h"
#include "pos/presentation/screens/root/screen_entries.h"
#include "pos/services/printer/dispatch/print_dispatch_result.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class Clock;

struct KitchenSuccessState {
    bool isPrinting = false;
    bool isPrinted = false;

    bool operator==(const KitchenSuccessState&) const = default;
};

// The fired round's stage without a window: its texts, its countdown, and
// the kitchen tokens printed again on demand.
class KitchenSuccessController : public Notifier<KitchenSuccessState> {
    Q_OBJECT

public:
    using Reprint = std::function<QCoro::Task<PrintDispatchResult>()>;

    static inline const QString printedNotice = QStringLiteral("Kitchen tokens sent to printer spooler.");

    KitchenSuccessController(KitchenRoundOutcome round, std::optional<int> autoClearDelaySeconds, const Clock& clock,
                             Reprint reprint, std::function<void()> onNewOrder, QObject* parent = nullptr);

    // The order number trimmed, with "#" in front unless it has one; else
    // "#OFFLINE" for an order id below 1, else "#" and the order id.
    static QString effectiveOrderTitle(const std::optional<QString>& orderNumber, qint64 orderId);

    const KitchenRoundOutcome& round() const { return _round; }
    AutoClearCountdown& countdown() { return _countdown; }

    QString title() const;
    QString roundBadge() const;
    // None without a table number.
    std::optional<QString> tableBadge() const;
    QString itemsBadge() const;
    // "Auto-clearing in <n>s..." while counting down.
    std::optional<QString> countdownLine() const;
    QString printLabel() const;
    QString startNewOrderLabel() const;

    void firstFrame();
    // True when the print succeeded: the stage then shows its notice.
    QCoro::Task<bool> printTokens();
    void startNewOrder();

private:
    void _setPrinting(bool isPrinting, bool isPrinted);

    KitchenRoundOutcome _round;
    AutoClearCountdown _countdown;
    Reprint _reprint;
    std::function<void()> _onNewOrder;
};
