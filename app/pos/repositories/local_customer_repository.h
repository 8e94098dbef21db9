#pragma once

#include "core/models/customer_khata_ledger_entry.h"
#include "core/models/customer_model.h"
#include "core/storage/db.h"
#include "core/utils/json.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class Clock;
class CustomerSearchIndex;
class LocalDatabaseService;

// The statements on `cached_customers` that other repositories' jobs run
// inside their own transaction, so that a sale or settlement moves the balance
// in the transaction that records it. They run on the database worker, open
// no transaction of their own and fail with the database's error.
class CustomerRows {
public:
    // Adds a signed amount to a cached customer's balance: a credit sale
    // charges a positive one, a refund, void or settlement a negative one.
    // The customer is found by an id other than 0, else by its client key;
    // nothing happens when neither finds a row.
    static void charge(Db& database, std::optional<qint64> id, double amount, const std::optional<QString>& clientUuid,
                       const QString& now);
    static std::optional<CustomerModel> byId(Db& database, qint64 id);
    // As LocalCustomerRepository::saveLocalCustomer.
    static void save(Db& database, const CustomerModel& customer, bool synced, const std::optional<QString>& clientUuid,
                     const QString& now);
    // As LocalCustomerRepository::updateLocalCustomerProfile.
    static std::optional<CustomerModel> updateProfile(Db& database, qint64 id, const Json& changes, const QString& now);
};

// The terminal's copy of the customer directory (`cached_customers`) and the
// house-credit balance of every cached customer. The `current_balance` column
// is the authority: a record is read from `data_json` and then given that
// balance, and every balance change rewrites `current_tab_balance` and
// `available_credit` inside `data_json` in the same transaction. Balances are
// never clamped; a customer may owe less than nothing.
//
// Nothing here catches a database error: each operation fails with it, and a
// failed transaction leaves the row as it was.
class LocalCustomerRepository : public QObject {
public:
    LocalCustomerRepository(LocalDatabaseService& database, const Clock& clock);

    // Stores the back end's customers in one transaction, with the balances it
    // sent; a replaced row loses its client key column and counts as synced.
    QCoro::Task<> cacheCustomers(QList<CustomerModel> customers);
    // At most 30. A query matches anywhere in the name or the telephone, and
    // "%" or "_" typed by the user act as wildcards; blanks only list the
    // largest debtors first. Answered from an in-memory copy of the searched
    // columns (CustomerSearchIndex), read whole by the first search.
    QCoro::Task<QList<CustomerModel>> searchCachedCustomers(QString query);
    QCoro::Task<std::optional<CustomerModel>> getCustomerById(qint64 id);
    QCoro::Task<std::optional<CustomerModel>> getCustomerByUuid(QString clientUuid);
    // Without `clientUuid` the row keeps the customer's own client key.
    QCoro::Task<> saveLocalCustomer(CustomerModel customer, bool synced,
                                    std::optional<QString> clientUuid = std::nullopt);
    // Applies the edited fields of `changes` (a JSON object) and marks the row
    // unsynced; none when the customer is not cached.
    QCoro::Task<std::optional<CustomerModel>> updateLocalCustomerProfile(qint64 id, Json changes);
    // Moves a customer created offline to the id the back end gave it, with
    // the local orders that name it. When the back end's customer is already
    // cached under that id, the offline row is merged into it: its balance is
    // added and the offline row removed.
    QCoro::Task<> reconcileServerCustomerId(QString clientUuid, qint64 serverId);
    // A credit sale raises the balance, a refund, void or settlement lowers it.
    // The customer is found by an id other than 0, else by its client key;
    // nothing happens when neither finds a row.
    QCoro::Task<> deductCreditBalanceLocally(std::optional<qint64> id, double amount,
                                             std::optional<QString> customerClientUuid = std::nullopt);
    QCoro::Task<> revertCreditBalanceLocally(std::optional<qint64> id, double amount,
                                             std::optional<QString> customerClientUuid = std::nullopt);
    // The credit ledger as this terminal knows it: its credit sales (with their
    // refunds) and its queued settlements, newest first.
    QCoro::Task<QList<CustomerKhataLedgerEntry>> getLocalKhataLedgerEntries(qint64 id,
                                                                            std::optional<QString> clientUuid);

private:
    QCoro::Task<std::optional<CustomerModel>> _readOne(QString sql, QVariant value);
    QCoro::Task<> _moveBalance(std::optional<qint64> id, double signedAmount, std::optional<QString> clientUuid);
    QString _nowText() const;

    LocalDatabaseService& _database;
    const Clock& _clock;
    // Used by this repository's jobs on the database worker only, which may
    // outlive the repository.
    std::shared_ptr<CustomerSearchIndex> _searchIndex;
};
