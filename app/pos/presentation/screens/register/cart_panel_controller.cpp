/*
 * Turns the cart, the settings and the cashier's taps into one CartPanelState that a view can
 * draw. A change of the cart, its parked ticket or the settings runs `_refresh`, which recomputes
 * the ticket part and leaves the stage part alone; stage changes copy the state, edit it and go
 * through `_setPanel`. The panel moves from ticket to checkout to success, or from ticket to
 * kitchenSuccess, and then back to ticket. What a stage shows is set in the same state as the
 * stage itself. `fire()` suspends, so it copies what it needs from the cart first.
 */
#include "pos/presentation/screens/register/cart_panel_controller.h"

#include "core/api/api_exception.h"
#include "core/utils/detached_task.h"
#include "engine/while_alive.h"
#include "pos/presentation/screens/shift/till_closed.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/pos_settings_notifier.h"
#include "pos/providers/shift_notifier.h"
#include "pos/services/automatic_print.h"
#include "pos/services/printer/dispatch/print_dispatch_result.h"

#include <exception>

namespace {

const QString source = QStringLiteral("CartPanelController");

// A failure as the cashier reads it: the back end's error prints itself, a
// rule error reads "Exception: " and its message.
QString failureText(const std::exception_ptr& failure)
{
    // `failure` must hold an exception, since rethrowing a null pointer is undefined. The first
    // matching handler wins, so the specific type stays ahead of the broad one. A
    // std::runtime_error("No drafts") reads "Exception: No drafts".
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& error) {
        return error.toString();
    } catch (const std::exception& error) {
        return QStringLiteral("Exception: ") + QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Exception: unknown error");
    }
}

// The round the ticket lists this result's lines under, so the stage and the
// ticket never disagree; a server batch id is never shown as a round.
qint64 roundOnTicket(const CartState& cart, const FireBatchResult& result)
{
    // With batch 40 listed under round 1 and batch 57 under round 2, a result for batch 57 gives
    // 2.
    const auto rounds = cart.firedRoundsGrouped();
    for (const auto& [round, lines] : rounds) {
        for (const CartItem& line : lines) {
            if (line.orderBatchId == result.batchId) {
                return round;
            }
        }
    }
    // No listed line carries the batch: the last listed round stands in, or 1 when nothing is
    // listed as fired.
    return rounds.empty() ? 1 : rounds.rbegin()->first;
}

using KitchenPrint = std::function<QCoro::Task<PrintDispatchResult>(KitchenFirePrintJob, PrintContext)>;

} // namespace

// `leaveForPinPad` and `printKitchen` are called without a check and must be set; `staffId`,
// `refreshOrder` and `onOrderCompleted` may be empty.
CartPanelController::CartPanelController(Sources sources, std::function<void()> onOrderCompleted, QObject* parent)
    : Notifier<CartPanelState>({}, parent)
    , _sources(std::move(sources))
    , _onOrderCompleted(std::move(onOrderCompleted))
{
    // The parked ticket has its own signal and is read apart from the cart's state, so both are
    // connected. The shift is not watched: it is read at the moment of firing.
    connect(&_sources.cart, &NotifierBase::changed, this, &CartPanelController::_refresh);
    connect(&_sources.cart, &CartNotifier::parkedTicketChanged, this, &CartPanelController::_refresh);
    connect(&_sources.settings, &NotifierBase::changed, this, &CartPanelController::_refresh);
    _refresh();
}

void CartPanelController::settle()
{
    // Checkout is entered only from the ticket stage and with something to pay for, so a repeated
    // tap changes nothing.
    if (state().stage != CartPanelStage::ticket || _sources.cart.state().isEmpty()) {
        return;
    }
    CartPanelState next = state();
    next.stage = CartPanelStage::checkout;
    _setPanel(next);
}

void CartPanelController::checkoutBack()
{
    CartPanelState next = state();
    next.stage = CartPanelStage::ticket;
    _setPanel(next);
}

void CartPanelController::checkoutComplete(const CheckoutResult& result)
{
    // Result and stage go in as one state, because the success stage is built from the result. The
    // cart is cleared last: its change then refreshes the ticket part only, and the success stage
    // stays.
    CartPanelState next = state();
    next.checkoutResult = result;
    next.stage = CartPanelStage::success;
    _setPanel(next);
    _sources.cart.clearCart();
}

void CartPanelController::newOrderAfterSale()
{
    CartPanelState next = state();
    next.checkoutResult.reset();
    next.stage = CartPanelStage::ticket;
    _setPanel(next);
    // Runs last, so the callback finds the panel already back on the ticket stage.
    if (_onOrderCompleted) {
        _onOrderCompleted();
    }
}

void CartPanelController::newOrderAfterRound()
{
    // Compared once, before `clearCart`, so that clearing and the callback rest on the same
    // answer. A round fired from generation 7 clears the ticket while the cart is still at 7; at 8
    // only the stage changes.
    const bool isRoundTicket = _sources.cart.ticketGeneration() == state().roundTicket;
    if (isRoundTicket) {
        _sources.cart.clearCart();
    }
    CartPanelState next = state();
    next.lastRound.reset();
    next.stage = CartPanelStage::ticket;
    _setPanel(next);
    if (isRoundTicket && _onOrderCompleted) {
        _onOrderCompleted();
    }
}

void CartPanelController::setOrderType(const QString& orderType)
{
    _sources.cart.setOrderType(orderType);
}

void CartPanelController::saveTable(const QString& text)
{
    // " 04 " is saved as "04"; "   " trims to nothing and removes the table.
    const QString table = text.trimmed();
    _sources.cart.setTableNumber(table.isEmpty() ? std::nullopt : std::optional<QString>(table));
}

void CartPanelController::clearTable()
{
    _sources.cart.setTableNumber(std::nullopt);
}

void CartPanelController::detachCustomer()
{
    _sources.cart.detachCustomer();
}

void CartPanelController::changeQuantity(const QString& lineId, qint64 quantity)
{
    _sources.cart.updateQuantity(lineId, quantity);
}

std::optional<QString> CartPanelController::park()
{
    // Checked before the empty test, so a parked ticket can be recalled onto an empty one. Nothing
    // parked and nothing on the ticket gives no notice.
    if (_sources.cart.parkedTicket()) {
        _sources.cart.recallParkedTicket();
        return CartPanelText::recalled;
    }
    if (_sources.cart.state().isEmpty()) {
        return std::nullopt;
    }
    _sources.cart.parkTicket();
    return CartPanelText::parked;
}

ClearOutcome CartPanelController::clear()
{
    const CartState& cart = _sources.cart.state();
    if (cart.isEmpty()) {
        return {};
    }
    // The action comes from the last refreshed ticket view, the one that also holds the clear
    // button's tooltip, so the tap does what the button announced.
    switch (state().ticket.clearAction) {
    case ClearAction::clearDrafts:
        _sources.cart.clearDrafts();
        return {false, CartPanelText::draftsCleared};
    // Nothing is cleared yet: the caller asks the cashier first and then calls `detach()`.
    case ClearAction::detach:
        return {true, std::nullopt};
    case ClearAction::clearTicket:
        _sources.cart.clearCart();
        return {};
    }
    return {};
}

QString CartPanelController::detach()
{
    _sources.cart.clearCart();
    return CartPanelText::detached;
}

QCoro::Task<std::optional<QString>> CartPanelController::fire()
{
    if (TillClosed::holds(_sources.shift.state())) {
        _sources.leaveForPinPad();
        co_return std::nullopt;
    }
    CartNotifier& cart = _sources.cart;
    const KitchenPrint print = _sources.printKitchen;
    std::exception_ptr failure;
    // Copied before the await: the ticket may be edited or replaced while the round is on its way,
    // and the stage, the docket and the refresh must describe the ticket that was fired.
    std::optional<QString> tableNumber = cart.state().tableNumber;
    QString orderType = cart.state().orderType;
    std::optional<qint64> ticketOrderId = cart.state().activeOrderId;
    const quint64 ticket = cart.ticketGeneration();
    std::optional<FireBatchResult> result;
    try {
        const std::optional<qint64> staffId = _sources.staffId ? _sources.staffId() : std::nullopt;
        result = co_await whileAlive(this, cart.fireDraftsToKitchen(staffId, _sources.orders, _shiftIdForFire()));
    } catch (const OwnerGone&) {
        // The controller is gone, so this must not become a notice: everything after the handlers
        // uses its members.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_return CartPanelText::fireFailedPrefix + failureText(failure);
    }
    _startOrderRefresh(*result, ticketOrderId);
    _keepRound(*result, tableNumber, orderType, ticket);
    if (_sources.settings.state().autoPrintKitchenDocket) {
        // Without a context: a printer failure never reaches the panel.
        const KitchenFirePrintJob job{*result, tableNumber, state().roundNumber, orderType};
        // The job took its round number from the state `_keepRound` has just written, so docket
        // and stage agree; it must be built after that call. The lambda copies `print` and `job`
        // and needs nothing from the controller later.
        AutomaticPrint::Print docket = [print, job] { return print(job, PrintContext()); };
        // Detached, so a slow printer does not hold back the result of `fire()`.
        runDetached(AutomaticPrint::run(source, PrintOrderType::kitchenDocket, std::move(docket)), source);
    }
    co_return std::nullopt;
}

KitchenRoundOutcome CartPanelController::kitchenRound() const
{
    const CartState& cart = _sources.cart.state();
    const CartPanelState& panel = state();
    KitchenRoundOutcome round;
    // The kept round goes first, as the cart may have moved on to another ticket; the cart only
    // fills what the round lacks, and 0 stands for no order id.
    if (panel.lastRound) {
        round.orderId = panel.lastRound->orderId.value_or(cart.activeOrderId.value_or(0));
        round.orderNumber = panel.lastRound->effectiveOrderNumber();
    } else {
        round.orderId = cart.activeOrderId.value_or(0);
    }
    // The state starts with round 0, which is shown as 1.
    round.roundNumber = static_cast<int>(panel.roundNumber > 0 ? panel.roundNumber : 1);
    round.itemCount = static_cast<int>(panel.roundItemCount);
    round.tableNumber = panel.roundTableNumber.value_or(cart.tableNumber.value_or(QString()));
    return round;
}

QCoro::Task<PrintDispatchResult> CartPanelController::reprint(QPointer<QObject> context)
{
    const CartPanelState& panel = state();
    if (!panel.lastRound) {
        co_return PrintDispatchResult::notConfigured(
            QStringLiteral("Kitchen tokens"), QStringLiteral("No kitchen round to print."), PrinterRoleSlot::kitchen);
    }
    const std::optional<QString> table =
        panel.roundTableNumber ? panel.roundTableNumber : _sources.cart.state().tableNumber;
    // `panel` refers to the live state and is read only before the await. The job holds copies, so
    // a later round does not change what is being printed.
    KitchenFirePrintJob job{*panel.lastRound, table, panel.roundNumber, panel.roundOrderType};
    const KitchenPrint print = _sources.printKitchen;
    co_return co_await print(std::move(job), context);
}

void CartPanelController::_refresh()
{
    // Starts from the current state, so the stage, the checkout result and the kept round survive
    // a cart or settings change.
    CartPanelState next = state();
    next.ticket = CartTicketViewModel::viewFor(_sources.cart.state(), _sources.settings.state(),
                                               _sources.cart.parkedTicket().has_value());
    const std::optional<qint64> delay = _sources.settings.state().autoClearDelaySeconds();
    next.autoClearDelaySeconds = delay ? std::optional<int>(static_cast<int>(*delay)) : std::nullopt;
    setState(next);
}

void CartPanelController::_setPanel(CartPanelState next)
{
    setState(std::move(next));
    // Recomputes the ticket part on top of the new stage, so callers may pass in a copy whose
    // ticket is out of date.
    _refresh();
}

void CartPanelController::_keepRound(const FireBatchResult& result, std::optional<QString> tableNumber,
                                     QString orderType, quint64 ticket)
{
    CartPanelState next = state();
    next.lastRound = result;
    // Looked up in the cart as it stands after firing, when the new lines can be listed under
    // their round.
    next.roundNumber = roundOnTicket(_sources.cart.state(), result);
    next.roundItemCount = result.itemsCount();
    next.roundTableNumber = std::move(tableNumber);
    next.roundOrderType = std::move(orderType);
    next.roundTicket = ticket;
    next.stage = CartPanelStage::kitchenSuccess;
    _setPanel(next);
}

void CartPanelController::_startOrderRefresh(const FireBatchResult& result, std::optional<qint64> ticketOrderId)
{
    // The result's order id wins; the id the ticket had before firing is the fallback. With
    // neither there is nothing to reload.
    const std::optional<qint64> orderId = result.orderId ? result.orderId : ticketOrderId;
    if (!orderId || !_sources.refreshOrder) {
        return;
    }
    // The round has already been fired, so a reload that cannot start is logged and does not turn
    // `fire()` into a failure.
    try {
        _sources.refreshOrder(*orderId);
    } catch (const std::exception& error) {
        qWarning().noquote() << "⚠️ [CartPanelController]: orders hub refresh not started:" << error.what();
    }
}

// The shift's server id, else its own id; the repositories keep a local
// row key off the wire.
std::optional<qint64> CartPanelController::_shiftIdForFire() const
{
    // Server id 12 with own id 3 gives 12; without a server id it gives 3.
    const auto& shift = _sources.shift.state().activeShift;
    if (!shift) {
        return std::nullopt;
    }
    return shift->serverShiftId.value_or(shift->id);
}
