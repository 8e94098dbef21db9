/*
 * Moves the customer hub between its views and carries out what the cashier asks there. Each
 * action edits a copy of the hub's state and publishes it through one helper, while the selected
 * customer stays in the customer notifier and is read from there when needed. Searches wait for a
 * pause in typing. Settling and printing are coroutines that raise a busy flag, await a
 * collaborator and lower the flag again. A settlement needs a selected customer, and a receipt
 * also needs the result that a settlement stored.
 */
#include "pos/presentation/screens/customers/customer_hub_controller.h"

#include "core/config/terminal_config_service.h"
#include "core/constants/tenders.h"
#include "core/platform/haptic_feedback.h"
#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "engine/while_alive.h"
#include "pos/presentation/components/failure_text.h"
#include "pos/presentation/screens/customers/typed_amount.h"
#include "pos/presentation/screens/shift/till_closed.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/customer_notifier.h"
#include "pos/providers/pos_settings_notifier.h"
#include "pos/providers/shift_notifier.h"
#include "pos/repositories/customer_repository.h"
#include "pos/services/printer/dispatch/printer_order_dispatcher.h"

#include <exception>
#include <utility>

namespace {

const QString source = QStringLiteral("CustomerHub");

// Only an empty text gives way to the fallback; a text of blanks is kept.
QString nonEmptyOr(const QString& text, const QString& fallback)
{
    return text.isEmpty() ? fallback : text;
}

} // namespace

QString toString(CustomerHubView view)
{
    // The enum's value is the index, so this table must follow the enum's order: settle is 2 and
    // gives "CustomerHubView.settle".
    static const char* const names[] = {"directory", "ledger", "settle", "settleSuccess"};
    return QStringLiteral("CustomerHubView.") + QLatin1String(names[static_cast<int>(view)]);
}

// The collaborators are kept as references and must outlive the controller. The search timer fires
// once per start, so each run of typing ends in one search.
CustomerHubController::CustomerHubController(Collaborators collaborators, QObject* parent)
    : Notifier<CustomerHubState>(CustomerHubState{}, parent)
    , _customers(collaborators.customers)
    , _cart(collaborators.cart)
    , _settings(collaborators.settings)
    , _repository(collaborators.repository)
    , _config(collaborators.config)
    , _printer(collaborators.printer)
    , _shift(collaborators.shift)
    , _searchTimer(collaborators.clock.makeTimer(searchDebounce, TimerKind::singleShot))
{
    connect(_searchTimer.get(), &ClockTimer::timeout, this, &CustomerHubController::_runSearch);
}

// Defined here because the header only declares ClockTimer, and the unique_ptr needs the complete
// type to delete it.
CustomerHubController::~CustomerHubController() = default;

// The change works on a copy that is handed over whole, so fields changed in one call are
// published together and no observer sees half of them. It runs before this returns, which is why
// callers may capture locals by reference.
void CustomerHubController::_update(const std::function<void(CustomerHubState&)>& change)
{
    CustomerHubState next = state();
    change(next);
    setState(std::move(next));
}

QString CustomerHubController::titleOf(CustomerHubView view)
{
    switch (view) {
    case CustomerHubView::directory:
        return QStringLiteral("Customers");
    case CustomerHubView::ledger:
        return QStringLiteral("Passbook Ledger");
    case CustomerHubView::settle:
        return QStringLiteral("Clear Debt / Settle Khata");
    case CustomerHubView::settleSuccess:
        return QStringLiteral("Settlement Recorded");
    }
    // Reached only by a value without a case above; a view added to the enum needs its title
    // there.
    return {};
}

bool CustomerHubController::isHouseCreditOn() const
{
    return _settings.state().enableCustomerTabs && _settings.state().isTabEnabledHere;
}

// Worked out anew on each call from the customer, the inputs and the settings, so there is no
// stored copy to keep in step. Without a selected customer the balance counts as 0.
SettlementFigures CustomerHubController::figures() const
{
    const auto& selected = _customers.state().selectedCustomer;
    const double balance = selected ? selected->currentTabBalance : 0;
    return SettlementFigures::of(balance, state().settlement, _settings.state());
}

void CustomerHubController::start()
{
    runDetached(_customers.searchCustomers(QString()), source);
}

void CustomerHubController::onSearchChanged(const QString& text)
{
    _update([&](CustomerHubState& next) { next.searchText = text; });
    // The timer carries no text, so the latest one waits here: "a" and then "al" within 300 ms
    // sends only "al".
    _pendingSearch = text;
    // Starting over cancels the pending search: one request per pause in typing.
    _searchTimer->start();
}

void CustomerHubController::_runSearch()
{
    runDetached(_customers.searchCustomers(_pendingSearch), source);
}

// The close request comes last, when the cart and the customer notifier have both been given the
// customer.
void CustomerHubController::attachToTicket(const CustomerModel& customer)
{
    HapticFeedback::perform(HapticKind::lightImpact);
    _cart.attachCustomer(customer.toJson());
    _customers.selectCustomer(customer);
    emit closeRequested();
}

// The view changes without waiting for the entries: the load runs detached and reports through the
// customer notifier.
void CustomerHubController::openLedger(const CustomerModel& customer)
{
    _customers.selectCustomer(customer);
    runDetached(_customers.loadLedger(customer.id), source);
    _update([](CustomerHubState& next) { next.activeView = CustomerHubView::ledger; });
}

void CustomerHubController::openSettle(const CustomerModel& customer)
{
    _customers.selectCustomer(customer);
    const double balance = customer.currentTabBalance;
    _update([&](CustomerHubState& next) {
        // The whole debt is offered as the amount, so paying in full needs no typing. A balance of
        // 0 or below, such as -50, offers "0".
        next.settlement.amountText = balance > 0 ? TypedAmount::fieldText(balance) : QStringLiteral("0");
        next.settleError.reset();
        next.activeView = CustomerHubView::settle;
    });
}

void CustomerHubController::goBack()
{
    _update([](CustomerHubState& next) { next.activeView = CustomerHubView::directory; });
}

void CustomerHubController::setAmountText(const QString& text)
{
    _update([&](CustomerHubState& next) { next.settlement.amountText = text; });
}

void CustomerHubController::chooseShortcut(double amount)
{
    HapticFeedback::perform(HapticKind::lightImpact);
    // A shortcut becomes text like a typed amount, so the figures and the payload have a single
    // amount to read.
    setAmountText(TypedAmount::fieldText(amount));
}

void CustomerHubController::chooseTender(const QString& tender)
{
    HapticFeedback::perform(HapticKind::selectionClick);
    _update([&](CustomerHubState& next) {
        next.settlement.tender = tender;
        // A refusal shown so far judged the old tender, so it goes when the tender changes.
        next.settleError.reset();
    });
}

void CustomerHubController::choosePartner(const PaymentPartnerModel& partner)
{
    HapticFeedback::perform(HapticKind::selectionClick);
    _update([&](CustomerHubState& next) {
        next.settlement.partner = partner;
        next.settleError.reset();
    });
}

void CustomerHubController::setNotes(const QString& notes)
{
    _update([&](CustomerHubState& next) { next.settlement.notes = notes; });
}

// The checks run from cheap to final: a customer and no settlement under way, an open till for
// cash, then the settlement rules. Nothing is sent until all of them have passed.
QCoro::Task<> CustomerHubController::submitSettlement()
{
    const std::optional<CustomerModel> customer = _customers.state().selectedCustomer;
    if (!customer || state().isSettling) {
        co_return;
    }
    // The preview, the refusal check and the payload all use these copies, so what was checked is
    // what is sent.
    const PosSettingsModel settings = _settings.state();
    const SettlementInputs inputs = state().settlement;
    // Only cash depends on the till; other tenders go on to the rules. Leaving here, before
    // isSettling is raised, keeps the hub dismissible.
    if (inputs.tender == Tenders::cash && TillClosed::holds(_shift.state())) {
        emit leaveForPinPadRequested();
        co_return;
    }
    const SettlementFigures preview = SettlementFigures::of(customer->currentTabBalance, inputs, settings);
    if (const std::optional<QString> refusal = SettlementRules::refusal(preview, inputs, settings)) {
        _update([&](CustomerHubState& next) { next.settleError = refusal; });
        co_return;
    }
    // Raised before the first wait, so a second press meanwhile stops at the guard at the top.
    _update([](CustomerHubState& next) { next.isSettling = true; });
    std::optional<KhataSettleResult> result;
    try {
        auto settling = whileAlive(
            this, _customers.settleDebt(customer->id, SettlementRules::payloadFor(preview, inputs, settings)));
        result = co_await std::move(settling);
    } catch (const OwnerGone&) {
        // The controller is gone, so no member may be touched. This handler must stay ahead of the
        // catch-all, which updates the state.
        throw;
    } catch (...) {
        // Unlocks the hub before the error goes on to the caller; otherwise it could no longer be
        // closed.
        _update([](CustomerHubState& next) { next.isSettling = false; });
        throw;
    }
    if (!result) {
        // No result without an exception is a failure too; its reason is looked up in the customer
        // notifier, with a general text if that is empty.
        const QString message = _customers.state().errorMessage.value_or(QString());
        _update([&](CustomerHubState& next) {
            next.isSettling = false;
            next.settleError = nonEmptyOr(message, QStringLiteral("Failed to record settlement."));
        });
        co_return;
    }
    HapticFeedback::perform(HapticKind::heavyImpact);
    // The result and the view change in one update, so the success view does not appear before its
    // result.
    _update([&](CustomerHubState& next) {
        next.isSettling = false;
        next.settleResult = result;
        next.activeView = CustomerHubView::settleSuccess;
    });
}

// The steps run in a coroutine of their own, so a failed fetch and a failed print end in the same
// notice, and the flag is lowered in one place afterwards.
QCoro::Task<> CustomerHubController::printStatement(QPointer<QObject> context)
{
    const std::optional<CustomerModel> customer = _customers.state().selectedCustomer;
    if (!customer || state().isPrintingStatement) {
        co_return;
    }
    _update([](CustomerHubState& next) { next.isPrintingStatement = true; });
    try {
        auto steps = _printStatementSteps(context, *customer);
        co_await std::move(steps);
    } catch (const std::exception& error) {
        emit noticeRequested({QStringLiteral("Failed to print statement: %1").arg(FailureText::of(error)), false,
                              CustomerHubNotice::standardDuration});
    }
    _update([](CustomerHubState& next) { next.isPrintingStatement = false; });
}

// The customer is taken by value: the coroutine keeps its own copy across both waits, even if
// another customer is selected.
QCoro::Task<> CustomerHubController::_printStatementSteps(QPointer<QObject> context, CustomerModel customer)
{
    auto fetching = whileAlive(this, _repository.getKhataLedger(customer.id));
    QList<CustomerKhataLedgerEntry> entries = co_await std::move(fetching);
    // Taken after the first wait and used up before the second, so the reference is not held
    // across a suspension.
    const PosSettingsModel& settings = _settings.state();
    const QString storeName = nonEmptyOr(_config.tenantName(), settings.locationName);
    // The two names fall back in different directions: the store name from the tenant to the
    // location, the branch name from the settings' location to the configured one.
    const QString branchName = nonEmptyOr(settings.locationName, _config.activeLocationName());
    const QString cashierName = nonEmptyOr(_config.staffName().value_or(QString()), QStringLiteral("Cashier"));
    KhataStatementPrintJob job{
        customer,   std::move(entries), customer.currentTabBalance, customer.creditLimit, storeName,
        branchName, cashierName};
    auto printing = whileAlive(this, _printer.print(std::move(job), context));
    const PrintDispatchResult result = co_await std::move(printing);
    // Only success is announced here; a print that fails without an exception is left to the
    // screen given as context.
    if (result.isSuccess()) {
        emit noticeRequested({QStringLiteral("Statement slip printed for %1.").arg(customer.name), true,
                              CustomerHubNotice::standardDuration});
    }
}

QCoro::Task<> CustomerHubController::printReceipt(QPointer<QObject> context)
{
    const std::optional<CustomerModel> customer = _customers.state().selectedCustomer;
    if (!customer || !state().settleResult || state().isPrintingReceipt) {
        co_return;
    }
    _update([](CustomerHubState& next) { next.isPrintingReceipt = true; });
    // Put together before the wait, so later changes to the inputs or the selection do not reach
    // the slip.
    KhataPrintJob job{*state().settleResult, *customer, state().settlement.tender};
    std::optional<PrintDispatchResult> result;
    try {
        auto printing = whileAlive(this, _printer.print(std::move(job), context));
        result = co_await std::move(printing);
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        _update([](CustomerHubState& next) { next.isPrintingReceipt = false; });
        throw;
    }
    _update([](CustomerHubState& next) { next.isPrintingReceipt = false; });
    // A result is certain here, since both handlers above leave by throwing.
    if (result->isSuccess()) {
        emit noticeRequested({QStringLiteral("Settlement slip printed successfully."), true, std::chrono::seconds(2)});
    }
}
