/*
 * Holds the payment entry of the checkout and carries a sale through to its end. Keypad, quick
 * amounts and discount changes go through _setTenderedAmount, which keeps the number and its text
 * in step. submit copies tender, partner and amount, then settle prepares the sale, places the
 * order and passes a result to completeSale. These free functions take the services by value and
 * watch the controller through a QPointer, so an order already being placed is completed even if
 * the controller is destroyed.
 */
#include "pos/presentation/screens/checkout/checkout_drawer_controller.h"

#include "core/api/api_exception.h"
#include "core/constants/tenders.h"
#include "core/platform/haptic_feedback.h"
#include "core/utils/detached_task.h"
#include "core/utils/money.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/orders_notifier.h"
#include "pos/repositories/order_refused.h"
#include "pos/services/manager_authoriser.h"
#include "pos/services/settled_sale_prints.h"

#include <QLocale>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

const QString source = QStringLiteral("CheckoutDrawerStage");

// Unreadable text counts as 0.
double amountOf(const QString& text)
{
    bool isNumber = false;
    const double amount = text.toDouble(&isNumber);
    // Qt also parses "inf" and "nan" as numbers, so isfinite is needed to keep them out of the
    // amounts.
    return isNumber && std::isfinite(amount) ? amount : 0.0;
}

qsizetype wholeDigits(const QString& text)
{
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    return point < 0 ? text.size() : point;
}

// What the cashier sees after a sale is settled: the hub refreshed, the
// automatic prints under way, and the ticket handed on. The sale is real even
// when the stage went away meanwhile: the prints still start, and the paid
// ticket is cleared here so nobody can settle it twice.
void completeSale(CheckoutDrawerController::Services services, const CheckoutResult& result,
                  const QPointer<CheckoutDrawerController>& stage,
                  const std::function<void(const CheckoutResult&)>& onComplete)
{
    runDetached(services.ordersHub.refreshOrders(false), source);
    // Reads the cart before anything below can clear it.
    services.prints.start(result, services.cart.state());
    if (stage && onComplete) {
        onComplete(result);
    } else if (!stage) {
        services.cart.clearCart();
    }
}

QCoro::Task<> settle(CheckoutDrawerController::Services services, CheckoutTender tender,
                     QPointer<CheckoutDrawerController> stage,
                     std::function<void(CheckoutDrawerController&, std::optional<QString>, bool)> show,
                     std::function<void(const CheckoutResult&)> onComplete)
{
    const QPointer<const QObject> stageObject(stage.data());
    SettlePreparation prepared =
        co_await CheckoutSettleSequence::prepare(services.settle, std::move(tender), stageObject);
    // The stage is checked before any use after the wait, and ending here means place is not
    // called.
    if (!stage || std::holds_alternative<SettleAbandoned>(prepared)) {
        co_return;
    }
    if (std::holds_alternative<SettleTillClosed>(prepared)) {
        services.leaveForPinPad();
        co_return;
    }
    if (const auto* stop = std::get_if<SettleStop>(&prepared)) {
        show(*stage, stop->message, false);
        co_return;
    }
    // Marks the stage busy before the order goes out and keeps the message already shown.
    show(*stage, stage->state().errorMessage, true);
    std::optional<CheckoutResult> result;
    std::optional<QString> failure;
    // These failures end up as text, so the busy state is lifted below for success and failure
    // alike. Handlers are tried in order, which is why the general one comes last.
    try {
        result = co_await CheckoutSettleSequence::place(services.settle.orders,
                                                        std::get<CreateOrderPayload>(std::move(prepared)));
    } catch (const ApiException& error) {
        failure = error.message();
    } catch (const OrderRefused& error) {
        failure = error.message();
    } catch (const std::exception&) {
        failure = CheckoutSettleSequence::checkoutFailedText;
    }
    if (stage) {
        show(*stage, failure.has_value() ? failure : stage->state().errorMessage, false);
    }
    // Not tied to the stage: a placed order is completed even when the stage has gone.
    if (result.has_value()) {
        completeSale(services, *result, stage, onComplete);
    }
}

} // namespace

CheckoutDrawerController::CheckoutDrawerController(Services services, std::unique_ptr<ManagerAuthoriser> managers,
                                                   std::function<void(const CheckoutResult&)> onComplete,
                                                   QObject* parent)
    : Notifier<CheckoutDrawerState>(CheckoutDrawerState{}, parent)
    , _services(std::move(services))
    , _managers(std::move(managers))
    , _onComplete(std::move(onComplete))
{
}

CheckoutDrawerController::~CheckoutDrawerController() = default;

QList<double> CheckoutDrawerController::quickAmounts(double totalPayable)
{
    const double total = money::round2(totalPayable);
    if (total <= 0) {
        return {100, 500, 1000, 5000};
    }
    QList<double> amounts{total};
    for (const double step : {100.0, 500.0, 1000.0}) {
        // The next multiple strictly above the total, so an exact 1000 offers 1100, not itself.
        // For 1250 the list is 1250, 1300, 1500, 2000; for 950 all three steps give 1000, which is
        // added once.
        const double above = (std::floor(total / step) + 1) * step;
        if (!amounts.contains(above)) {
            amounts.append(above);
        }
    }
    std::sort(amounts.begin(), amounts.end());
    return amounts.mid(0, 4);
}

QString CheckoutDrawerController::entryTextOf(double amount)
{
    const double rounded = money::round2(amount);
    // Whole amounts show no cents: 1250 gives "1250", 1250.5 gives "1250.50".
    return rounded == std::floor(rounded) ? money::fixedText(rounded, 0) : money::fixedText(rounded, 2);
}

QString CheckoutDrawerController::percentText(double percentage)
{
    QString text = QString::number(percentage, 'g', QLocale::FloatingPointShortest);
    // A whole rate gets one decimal, so 16 reads "16.0%" while 12.5 stays "12.5%". Exponent text
    // is left alone because the suffix would garble it.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) {
        text += QStringLiteral(".0");
    }
    return text + QLatin1Char('%');
}

void CheckoutDrawerController::open()
{
    // The tax method goes first, so the total is read from the cart after the change.
    _services.cart.setPaymentMethodTax(Tenders::cash);
    _prefillTotal();
}

void CheckoutDrawerController::selectTender(const QString& tender)
{
    HapticFeedback::perform(HapticKind::selectionClick);
    CheckoutDrawerState next = state();
    next.selectedTender = tender;
    next.errorMessage.reset();
    // Stored before _prefillTotal, which starts from state() again; storing this copy afterwards
    // would undo the new amount.
    setState(next);
    if (tender == Tenders::cash) {
        _services.cart.setPaymentMethodTax(Tenders::cash);
        _prefillTotal();
    } else {
        // House credit is stored and charged at the cash rate, so it shows that
        // rate; any tender but card reads as cash here.
        _services.cart.setPaymentMethodTax(tender);
    }
}

void CheckoutDrawerController::chooseQuickAmount(double amount)
{
    HapticFeedback::perform(HapticKind::lightImpact);
    // A preset amount is whole: the next digit starts a new one.
    _setTenderedAmount(amount, true);
}

void CheckoutDrawerController::pressDigit(const QString& digit)
{
    HapticFeedback::perform(HapticKind::lightImpact);
    const QString text = state().entryText.trimmed();
    QString next;
    // The digit replaces a prefilled amount, an empty text or a lone 0, so typing 5 after "0"
    // gives "5", not "05".
    if ((state().isStagePrefill && !text.isEmpty()) || text.isEmpty() || text == QLatin1String("0")) {
        next = digit;
    } else {
        next = text + digit;
    }
    // Checked before conversion, so a digit too many leaves amount and text unchanged.
    if (wholeDigits(next) > maxEntryDigits) {
        return;
    }
    _setTenderedAmount(amountOf(next), false);
}

void CheckoutDrawerController::pressBackspace()
{
    HapticFeedback::perform(HapticKind::lightImpact);
    const QString text = state().entryText.trimmed();
    double amount = 0;
    if (text.contains(QLatin1Char('.'))) {
        // "1250.50" less its last character would show as "1250.50" again:
        // the first backspace drops the cents instead.
        amount = amountOf(text.left(wholeDigits(text)));
    } else if (text.size() > 1) {
        // "1250" becomes 125; a single digit skips both branches and gives 0.
        amount = amountOf(text.chopped(1));
    }
    _setTenderedAmount(amount, false);
}

void CheckoutDrawerController::tapPartner(const PaymentPartnerModel& partner)
{
    HapticFeedback::perform(HapticKind::selectionClick);
    CheckoutDrawerState next = state();
    // A second tap on the chosen partner, matched by id, takes the choice back.
    if (next.selectedPartner.has_value() && next.selectedPartner->id == partner.id) {
        next.selectedPartner.reset();
    } else {
        next.selectedPartner = partner;
    }
    next.errorMessage.reset();
    setState(next);
}

void CheckoutDrawerController::onDiscountChanged()
{
    // Cash is prefilled with the new total, replacing what was typed; for other tenders the entry
    // stays.
    if (state().selectedTender == Tenders::cash) {
        _prefillTotal();
    }
}

QCoro::Task<> CheckoutDrawerController::submit()
{
    if (state().isSubmitting) {
        co_return;
    }
    // Copied now, so edits made during the wait do not change what is settled.
    CheckoutTender tender{state().selectedTender, state().selectedPartner, state().tenderedAmount};
    // Lets the free coroutine write this controller's state. It takes the stage as an argument
    // instead of capturing this, which could be gone by then.
    auto show = [](CheckoutDrawerController& stage, std::optional<QString> message, bool isSubmitting) {
        CheckoutDrawerState next = stage.state();
        next.errorMessage = std::move(message);
        next.isSubmitting = isSubmitting;
        stage.setState(next);
    };
    const QPointer<CheckoutDrawerController> stage(this);
    co_await settle(_services, std::move(tender), stage, show, _onComplete);
}

void CheckoutDrawerController::_setTenderedAmount(double amount, bool isStagePrefill)
{
    CheckoutDrawerState next = state();
    next.tenderedAmount = money::round2(amount);
    next.entryText = entryTextOf(amount);
    next.isStagePrefill = isStagePrefill;
    next.errorMessage.reset();
    setState(next);
}

void CheckoutDrawerController::_prefillTotal()
{
    // Marked as a prefill so that the first digit typed replaces the total.
    _setTenderedAmount(_services.cart.state().totalPayable(), true);
}
