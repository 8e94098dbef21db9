/*
 * Turns a settled result into the texts the success stage shows, and runs its countdown and its
 * prints. The result is only read, so what changes is the pair of printing flags in the state and
 * the countdown. The countdown starts with firstFrame and is paused by a print or by the new-order
 * button. Both its expiry and that button end in the same _onNewOrder callback, which must not be
 * empty.
 */
#include "pos/presentation/screens/checkout/checkout_success_controller.h"

#include "core/platform/haptic_feedback.h"
#include "core/utils/currency_formatter.h"
#include "engine/while_alive.h"

CheckoutSuccessController::CheckoutSuccessController(CheckoutResult result, std::optional<int> autoClearDelaySeconds,
                                                     const Clock& clock, Print print, std::function<void()> onNewOrder,
                                                     QObject* parent)
    : Notifier<CheckoutSuccessState>(CheckoutSuccessState{}, parent)
    , _result(std::move(result))
    , _countdown(autoClearDelaySeconds, clock)
    , _print(std::move(print))
    , _onNewOrder(std::move(onNewOrder))
{
    connect(&_countdown, &AutoClearCountdown::expired, this, [this] { _onNewOrder(); });
}

QString CheckoutSuccessController::headline() const
{
    return QStringLiteral("Order %1 Placed").arg(_result.displayOrderNumber());
}

QString CheckoutSuccessController::tenderBadge() const
{
    return _result.paymentMethod.toUpper();
}

bool CheckoutSuccessController::showsChange() const
{
    return _result.changeDue > 0;
}

QString CheckoutSuccessController::changeText() const
{
    return CurrencyFormatter::format(_result.changeDue);
}

QString CheckoutSuccessController::tenderedLine() const
{
    return QStringLiteral("Tendered: %1 • Net: %2")
        .arg(CurrencyFormatter::format(_result.amountTendered), CurrencyFormatter::format(_result.total));
}

// The stage draws dividers by position, so the invoice number has to stay first and the total
// last. Discount, tax and fee appear only above zero: a sale with a discount but no tax or fee
// gives four rows, invoice, subtotal, discount and total.
QList<SummaryRow> CheckoutSuccessController::summaryRows() const
{
    QList<SummaryRow> rows{{QStringLiteral("Invoice Number"), _result.orderNumber},
                           {QStringLiteral("Subtotal"), CurrencyFormatter::format(_result.subtotal)}};
    if (_result.discountAmount > 0) {
        rows.append({QStringLiteral("Discount"),
                     QStringLiteral("- ") + CurrencyFormatter::format(_result.discountAmount), false, true});
    }
    if (_result.taxAmount > 0) {
        rows.append({QStringLiteral("Sales Tax"), CurrencyFormatter::format(_result.taxAmount)});
    }
    if (_result.posFee > 0) {
        rows.append({QStringLiteral("POS Fee"), CurrencyFormatter::format(_result.posFee)});
    }
    rows.append({QStringLiteral("Total Settled"), CurrencyFormatter::format(_result.total), true});
    return rows;
}

QString CheckoutSuccessController::startNewOrderLabel() const
{
    // With 5 seconds left the label ends in "(5s)"; at 0, or with no countdown value, it is the
    // plain text.
    const std::optional<int> seconds = _countdown.secondsRemaining();
    return seconds.has_value() && *seconds >= 1 ? QStringLiteral("Start New Order (%1s)").arg(*seconds)
                                                : QStringLiteral("Start New Order");
}

void CheckoutSuccessController::firstFrame()
{
    _countdown.start();
}

QCoro::Task<std::optional<QString>> CheckoutSuccessController::printDocument(PrintOrderType type)
{
    HapticFeedback::perform(HapticKind::lightImpact);
    // Paused before the wait, so the stage is not cleared in the middle of a print. This method
    // does not resume it.
    _countdown.pause();
    _setPrinting(type, true);
    std::optional<bool> isPrinted;
    try {
        const PrintDispatchResult printed = co_await whileAlive(this, _print(type));
        isPrinted = printed.isSuccess();
    } catch (const OwnerGone&) {
        // The controller no longer exists here, so no member may be touched. This handler has to
        // stand before the catch-all, which clears the flag through this object.
        throw;
    } catch (...) {
        _setPrinting(type, false);
        throw;
    }
    _setPrinting(type, false);
    if (!isPrinted.value_or(false)) {
        co_return std::nullopt;
    }
    co_return type == PrintOrderType::receipt ? QStringLiteral("Tax invoice printed successfully.")
                                              : QStringLiteral("Kitchen ticket printed successfully.");
}

void CheckoutSuccessController::startNewOrder()
{
    // Pausing first keeps the countdown from running out and calling _onNewOrder as well.
    _countdown.pause();
    _onNewOrder();
}

void CheckoutSuccessController::_setPrinting(PrintOrderType type, bool isPrinting)
{
    // Changes one flag in a copy of the state, so a kitchen print under way keeps its flag when a
    // receipt print starts or ends.
    CheckoutSuccessState next = state();
    (type == PrintOrderType::receipt ? next.isPrintingReceipt : next.isPrintingKitchen) = isPrinting;
    setState(next);
}
