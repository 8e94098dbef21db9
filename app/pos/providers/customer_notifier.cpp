/*
 * Keeps the customer hub's state: search results, the selected customer and that customer's
 * ledger. Requests go through the repository, and most failures become an error message in the
 * state, with an empty result where the method returns one. Searches and ledger loads are
 * numbered, so only the latest may write its answer. The ledger belongs to the selected customer,
 * so a change of selection drops it through _dropLedger, which also disowns a ledger load still
 * running.
 */
#include "pos/providers/customer_notifier.h"

#include "core/api/api_exception.h"
#include "core/state/provider_container.h"
#include "core/utils/json.h"
#include "core/utils/json_read.h"
#include "engine/while_alive.h"
#include "pos/providers/repository_providers.h"
#include "pos/repositories/customer_repository.h"

#include <exception>
#include <utility>

namespace {

// An email is sent only when it is not blank, so a profile edit cannot
// remove one.
Json requestOf(const CustomerProfile& profile)
{
    Json fields;
    // Name and telephone are sent even when blank after trimming; only the email is left out.
    fields["name"] = profile.name.trimmed();
    fields["telephone"] = profile.telephone.trimmed();
    const QString email = profile.email.value_or(QString()).trimmed();
    if (!email.isEmpty()) {
        fields["email"] = email;
    }
    fields["tab_enabled"] = profile.tabEnabled;
    fields["credit_limit"] = profile.creditLimit;
    fields["payment_terms_days"] = profile.paymentTermsDays;
    return fields;
}

// An ApiException carries its own message; any other type gets the caller's fallback. The pointer
// must not be null, because rethrowing a null one is undefined.
QString messageOf(std::exception_ptr failure, const QString& fallbackMessage)
{
    try {
        std::rethrow_exception(std::move(failure));
    } catch (const ApiException& error) {
        return error.message();
    } catch (...) {
        return fallbackMessage;
    }
}

bool isSelected(const CustomerState& state, qint64 customerId)
{
    return state.selectedCustomer && state.selectedCustomer->id == customerId;
}

} // namespace

CustomerNotifier::CustomerNotifier(CustomerRepository& customers, QObject* parent)
    : Notifier<CustomerState>(CustomerState{}, parent)
    , _customers(customers)
{
}

// Fills the list from a search with empty text. It sets no busy flag and reports no error, so a
// failed prefetch leaves the state as it was.
QCoro::Task<> CustomerNotifier::prefetchCustomers()
{
    QList<CustomerModel> customers;
    try {
        auto search = whileAlive(this, _customers.searchCustomers(QString()));
        customers = co_await std::move(search);
    } catch (const std::exception&) {
        co_return;
    }
    // Checked after the wait: results that a search or a new customer put there meanwhile are not
    // overwritten.
    if (customers.isEmpty() || !state().searchResults.isEmpty()) {
        co_return;
    }
    CustomerState next = state();
    next.searchResults = customers;
    setState(std::move(next));
}

// The text is taken by value because the coroutine may outlive the caller's string.
QCoro::Task<> CustomerNotifier::searchCustomers(QString text)
{
    const quint64 search = ++_latestSearch;
    CustomerState next = state();
    next.isSearching = true;
    next.errorMessage.reset();
    setState(std::move(next));

    QList<CustomerModel> results;
    std::exception_ptr failure;
    try {
        auto request = whileAlive(this, _customers.searchCustomers(text.trimmed()));
        results = co_await std::move(request);
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // If a search for "an" is still waiting when "ann" starts, the first returns here, whether it
    // failed or not. It leaves isSearching on, because the flag now belongs to the second search.
    if (search != _latestSearch) {
        co_return;
    }
    if (failure) {
        _fail(failure, QStringLiteral("Failed to search customers."), &CustomerState::isSearching);
        co_return;
    }
    next = state();
    next.searchResults = results;
    next.isSearching = false;
    setState(std::move(next));
}

// Drops the ledger even when the same customer is chosen again, unlike _select. Passing no
// customer clears the selection.
void CustomerNotifier::selectCustomer(std::optional<CustomerModel> customer)
{
    CustomerState next = state();
    _dropLedger(next);
    next.selectedCustomer = std::move(customer);
    next.errorMessage.reset();
    setState(std::move(next));
}

QCoro::Task<std::optional<CustomerModel>> CustomerNotifier::createQuickCustomer(CustomerProfile profile)
{
    _startBusy();
    CustomerModel created;
    try {
        auto request = whileAlive(this, _customers.createCustomer(requestOf(profile)));
        created = co_await std::move(request);
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        _fail(std::current_exception(), QStringLiteral("Failed to create customer."), &CustomerState::isLoading);
        co_return std::nullopt;
    }
    CustomerState next = state();
    next.isLoading = false;
    // The new customer becomes the selected one and heads the results, so the list shows it
    // without another search.
    _select(next, created);
    next.searchResults.prepend(created);
    setState(std::move(next));
    co_return created;
}

QCoro::Task<std::optional<CustomerModel>> CustomerNotifier::updateCustomerProfile(qint64 customerId,
                                                                                  CustomerProfile profile)
{
    _startBusy();
    CustomerModel updated;
    try {
        auto request = whileAlive(this, _customers.updateCustomer(customerId, requestOf(profile)));
        updated = co_await std::move(request);
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        _fail(std::current_exception(), QStringLiteral("Failed to update customer profile."),
              &CustomerState::isLoading);
        co_return std::nullopt;
    }
    CustomerState next = state();
    next.isLoading = false;
    for (CustomerModel& result : next.searchResults) {
        if (result.id == customerId) {
            result = updated;
        }
    }
    // Decided after the wait: if another customer was selected meanwhile, only the entry in the
    // results changes.
    if (isSelected(next, customerId)) {
        next.selectedCustomer = updated;
    }
    setState(std::move(next));
    co_return updated;
}

// Earlier entries stay in the state while the load runs and also if it fails; only a successful
// load for the selected customer replaces them.
QCoro::Task<> CustomerNotifier::loadLedger(qint64 customerId)
{
    const quint64 load = ++_latestLedgerLoad;
    CustomerState next = state();
    next.isLoadingLedger = true;
    next.errorMessage.reset();
    setState(std::move(next));

    QList<CustomerKhataLedgerEntry> entries;
    std::exception_ptr failure;
    try {
        auto request = whileAlive(this, _customers.getKhataLedger(customerId));
        entries = co_await std::move(request);
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    // Whoever raised the number has already set isLoadingLedger: a newer load to true, _dropLedger
    // to false. Clearing it here could hide a load that still runs.
    if (load != _latestLedgerLoad) {
        co_return;
    }
    if (failure) {
        _fail(failure, QStringLiteral("Failed to load ledger passbook."), &CustomerState::isLoadingLedger);
        co_return;
    }
    next = state();
    next.isLoadingLedger = false;
    // Another customer's entries never show under the selected one.
    if (isSelected(next, customerId)) {
        next.activeLedger = entries;
    }
    setState(std::move(next));
}

// An empty result means the settlement request itself failed. Once it has succeeded, a failed
// refresh or ledger load does not change what is returned.
QCoro::Task<std::optional<KhataSettleResult>> CustomerNotifier::settleDebt(qint64 customerId,
                                                                           KhataSettlePayload payload)
{
    _startBusy();
    KhataSettleResult result;
    try {
        auto request = whileAlive(this, _customers.settleDebt(customerId, std::move(payload)));
        result = co_await std::move(request);
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        _fail(std::current_exception(), QStringLiteral("Failed to record debt settlement."), &CustomerState::isLoading);
        co_return std::nullopt;
    }
    // The refresh has to come first. With nobody selected it selects the settled customer, so the
    // ledger load finds a matching selection; in the reverse order the entries would be discarded.
    auto refreshing = _refreshSettled(customerId, result.newBalance);
    co_await std::move(refreshing);
    auto reloading = loadLedger(customerId);
    co_await std::move(reloading);
    co_return result;
}

QCoro::Task<> CustomerNotifier::_refreshSettled(qint64 customerId, double newBalance)
{
    std::optional<CustomerModel> fresh;
    try {
        auto request = whileAlive(this, _customers.getCustomer(customerId));
        fresh = co_await std::move(request);
    } catch (const std::exception&) {
        // Neither the back end nor the cache has the customer: the
        // settlement's own balance is the best figure to show.
    }
    CustomerState next = state();
    next.isLoading = false;
    // A customer selected meanwhile keeps the hub: the settled one's figures
    // never show under another name.
    const bool isOtherSelected = next.selectedCustomer && !isSelected(next, customerId);
    // Say customer 7 settles down to 250. If the record was read, it is selected; if not and 7 is
    // still selected, only the balance becomes 250. With customer 9 selected, nothing but the
    // loading flag changes.
    if (fresh && !isOtherSelected) {
        _select(next, *fresh);
    } else if (!fresh && isSelected(next, customerId)) {
        next.selectedCustomer = next.selectedCustomer->copyWith(newBalance);
    }
    setState(std::move(next));
}

// Used by create, update and settle. Each has to clear isLoading on its way out: _fail does so
// after a failure, and _refreshSettled after a settlement.
void CustomerNotifier::_startBusy()
{
    CustomerState next = state();
    next.isLoading = true;
    next.errorMessage.reset();
    // Copied, not moved: GCC 12 takes the emptied message of a moved record
    // for uninitialised memory here.
    setState(next);
}

// The member pointer names the one flag to clear, so a failed search does not switch off the sign
// of a ledger load that still runs.
void CustomerNotifier::_fail(std::exception_ptr failure, const QString& fallbackMessage, bool CustomerState::*busyFlag)
{
    CustomerState next = state();
    next.*busyFlag = false;
    next.errorMessage = messageOf(std::move(failure), fallbackMessage);
    setState(std::move(next));
}

// Changes only the caller's copy, which the caller must publish. The ledger survives when the same
// customer is merely refreshed with newer data.
void CustomerNotifier::_select(CustomerState& next, CustomerModel customer)
{
    if (!isSelected(next, customer.id)) {
        _dropLedger(next);
    }
    next.selectedCustomer = std::move(customer);
}

void CustomerNotifier::_dropLedger(CustomerState& next)
{
    // Raising the number makes a running loadLedger return without writing, so the flag it had set
    // must be cleared here.
    ++_latestLedgerLoad;
    next.activeLedger.clear();
    next.isLoadingLedger = false;
}

// Building the notifier fetches nothing; the list stays empty until prefetchCustomers or a search
// is called.
const Provider<CustomerNotifier> customerProvider{"customerProvider", [](ProviderContainer& container) {
                                                      return std::make_unique<CustomerNotifier>(
                                                          container.read(customerRepositoryProvider));
                                                  }};
