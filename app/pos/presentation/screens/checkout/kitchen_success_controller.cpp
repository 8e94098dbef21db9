/*
 * Supplies the texts and actions for the stage shown after a round is sent to the kitchen. The
 * round is fixed at construction, so only the print flags and the countdown change the texts. A
 * new order starts either by the button or when the countdown expires, and both end in the same
 * `_onNewOrder` callback.
 */
#include "pos/presentation/screens/checkout/kitchen_success_controller.h"

#include "core/platform/haptic_feedback.h"
#include "engine/while_alive.h"

KitchenSuccessController::KitchenSuccessController(KitchenRoundOutcome round, std::optional<int> autoClearDelaySeconds,
                                                   const Clock& clock, Reprint reprint,
                                                   std::function<void()> onNewOrder, QObject* parent)
    : Notifier<KitchenSuccessState>(KitchenSuccessState{}, parent)
    , _round(std::move(round))
    , _countdown(autoClearDelaySeconds, clock)
    , _reprint(std::move(reprint))
    , _onNewOrder(std::move(onNewOrder))
{
    connect(&_countdown, &AutoClearCountdown::expired, this, [this] { _onNewOrder(); });
}

// " 1042 " gives "#1042" and "#A7" stays as it is. With a blank number, id 57 gives "#57" and id 0
// gives "#OFFLINE".
QString KitchenSuccessController::effectiveOrderTitle(const std::optional<QString>& orderNumber, qint64 orderId)
{
    const QString number = orderNumber.value_or(QString()).trimmed();
    if (!number.isEmpty()) {
        return number.startsWith(QLatin1Char('#')) ? number : QStringLiteral("#") + number;
    }
    return orderId < 1 ? QStringLiteral("#OFFLINE") : QStringLiteral("#%1").arg(orderId);
}

QString KitchenSuccessController::title() const
{
    return QStringLiteral("Order %1 Sent to Kitchen").arg(effectiveOrderTitle(_round.orderNumber, _round.orderId));
}

QString KitchenSuccessController::roundBadge() const
{
    return QStringLiteral("ROUND %1 FIRED").arg(_round.roundNumber);
}

std::optional<QString> KitchenSuccessController::tableBadge() const
{
    if (_round.tableNumber.trimmed().isEmpty()) {
        return std::nullopt;
    }
    return QStringLiteral("TABLE %1").arg(_round.tableNumber);
}

QString KitchenSuccessController::itemsBadge() const
{
    return _round.itemCount == 1 ? QStringLiteral("1 ITEM") : QStringLiteral("%1 ITEMS").arg(_round.itemCount);
}

std::optional<QString> KitchenSuccessController::countdownLine() const
{
    if (const std::optional<int> seconds = _countdown.secondsRemaining()) {
        return QStringLiteral("Auto-clearing in %1s...").arg(*seconds);
    }
    return std::nullopt;
}

QString KitchenSuccessController::printLabel() const
{
    // Printing is tested first, so a repeated print shows its progress even though the tokens were
    // printed before.
    if (state().isPrinting) {
        return QStringLiteral("Printing Tokens...");
    }
    return state().isPrinted ? QStringLiteral("Kitchen Tokens Printed") : QStringLiteral("Print Kitchen Tokens");
}

QString KitchenSuccessController::startNewOrderLabel() const
{
    if (const std::optional<int> seconds = _countdown.secondsRemaining()) {
        return QStringLiteral("Start New Order (%1s)").arg(*seconds);
    }
    return QStringLiteral("Start New Order");
}

void KitchenSuccessController::firstFrame()
{
    _countdown.start();
}

QCoro::Task<bool> KitchenSuccessController::printTokens()
{
    HapticFeedback::perform(HapticKind::lightImpact);
    // Paused before the print begins, so that the countdown does not move on to a new order during
    // it. Nothing in this method starts it again afterwards.
    _countdown.pause();
    // Remembered so that a failed repeat does not take back an earlier success.
    const bool wasPrinted = state().isPrinted;
    _setPrinting(true, wasPrinted);
    std::optional<bool> isPrinted;
    try {
        const PrintDispatchResult printed = co_await whileAlive(this, _reprint());
        isPrinted = printed.isSuccess();
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        // Ends the busy state before passing the error on; otherwise the label would stay at
        // "Printing Tokens...".
        _setPrinting(false, wasPrinted);
        throw;
    }
    // The state records whether any print has succeeded, the return value only this one. After one
    // success, a failed repeat leaves `isPrinted` true but returns false, so no notice appears.
    _setPrinting(false, wasPrinted || *isPrinted);
    co_return *isPrinted;
}

void KitchenSuccessController::startNewOrder()
{
    HapticFeedback::perform(HapticKind::heavyImpact);
    // Stopped before the callback, so that an expiry cannot ask for a second new order after the
    // button did.
    _countdown.pause();
    _onNewOrder();
}

void KitchenSuccessController::_setPrinting(bool isPrinting, bool isPrinted)
{
    setState(KitchenSuccessState{isPrinting, isPrinted});
}
