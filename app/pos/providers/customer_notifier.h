#pragma once

#include "core/models/customer_khata_ledger_entry.h"
#include "core/models/customer_model.h"
#include "core/models/khata_settle_payload.h"
#include "core/models/khata_settle_result.h"
#include "core/state/notifier.h"
#include "core/state/provider.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

class CustomerRepository;

// What the customer hub shows: search results, the selected customer and
// that customer's house-credit ledger.
struct CustomerState {
    bool isLoading = false;   // a create, update or settlement runs
    bool isSearching = false; // a search runs
    QList<CustomerModel> searchResults;
    std::optional<CustomerModel> selectedCustomer;
    QList<CustomerKhataLedgerEntry> activeLedger; // the selected customer's
    bool isLoadingLedger = false;
    std::optional<QString> errorMessage;

    bool operator==(const CustomerState&) const = default;
};

// The customer fields a quick create or a profile edit sends.
struct CustomerProfile {
    QString name;
    QString telephone;
    std::optional<QString> email; // sent only when not blank
    bool tabEnabled = false;
    double creditLimit = 0;
    qint64 paymentTermsDays = 30;
};

// Sequences the customer hub's calls to the repository, which owns storage,
// offline fallbacks and queuing. Searches and ledger loads are numbered: a
// search's outcome applies only while no later search has started, a
// ledger's only while it answers the latest load and its customer is still
// selected, so a slow answer never replaces a newer one.
class CustomerNotifier : public Notifier<CustomerState> {
public:
    // The repository must outlive the notifier.
    explicit CustomerNotifier(CustomerRepository& customers, QObject* parent = nullptr);

    // The first customers, shown only while nothing else is. Never fails.
    QCoro::Task<> prefetchCustomers();
    QCoro::Task<> searchCustomers(QString text);
    // Drops the ledger shown, and makes a ledger load in flight stale.
    void selectCustomer(std::optional<CustomerModel> customer);
    // Failures end in errorMessage; the results are then none.
    QCoro::Task<std::optional<CustomerModel>> createQuickCustomer(CustomerProfile profile);
    QCoro::Task<std::optional<CustomerModel>> updateCustomerProfile(qint64 customerId, CustomerProfile profile);
    QCoro::Task<> loadLedger(qint64 customerId);
    QCoro::Task<std::optional<KhataSettleResult>> settleDebt(qint64 customerId, KhataSettlePayload payload);

private:
    void _startBusy();
    void _fail(std::exception_ptr failure, const QString& fallbackMessage, bool CustomerState::*busyFlag);
    // Shows `customer`; the ledger shown belongs to the customer shown, so
    // another customer's goes.
    void _select(CustomerState& next, CustomerModel customer);
    // Empties the ledger and makes a load still in flight stale.
    void _dropLedger(CustomerState& next);
    // After a settlement: the fresh customer, or the settlement's balance.
    QCoro::Task<> _refreshSettled(qint64 customerId, double newBalance);

    CustomerRepository& _customers;
    quint64 _latestSearch = 0;
    quint64 _latestLedgerLoad = 0;
};

// The customer hub's one state holder; loads nothing until asked.
extern const Provider<CustomerNotifier> customerProvider;
