#pragma once

#include "core/models/customer_khata_ledger_entry.h"
#include "core/models/customer_model.h"
#include "core/models/khata_settle_payload.h"
#include "core/models/khata_settle_result.h"
#include "core/utils/json.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

class ApiClient;
class Clock;
class LocalCustomerRepository;
class LocalDatabaseService;

// The back end's customer directory and house credit, with an offline path for
// every call but the approval request: when the back end does not answer,
// answers with a 5xx or sends a reply that cannot be read, the local customer
// store answers or takes the change, and the outbox carries it to the back end
// later.
//
// A settlement and a new customer go to the back end under the key their
// outbox row would carry, so a reply lost after the back end did the work is
// never applied twice. A settlement, a new customer or an edit refused by the
// back end (ApiException::isRefusal) is thrown to the caller and leaves nothing
// behind; 408, 429 and 409 take the offline path. A new customer whose reply
// names no id is made offline too. Each call's local writes (balance, drawer,
// cached customer, outbox row) commit in one transaction; their failure on an
// offline path fails the call.
class CustomerRepository : public QObject {
public:
    CustomerRepository(ApiClient& api, LocalDatabaseService& database, LocalCustomerRepository& localCustomers,
                       const Clock& clock);

    // Never fails: without the back end, the cached matches.
    QCoro::Task<QList<CustomerModel>> searchCustomers(QString query);
    // Without the back end, the cached customer; the back end's failure when
    // it is not cached.
    QCoro::Task<CustomerModel> getCustomer(qint64 id);
    // Never fails: without the back end, the ledger built from local orders
    // and queued settlements, or an empty list.
    QCoro::Task<QList<CustomerKhataLedgerEntry>> getKhataLedger(qint64 id);
    // The balance falls by the settled amount and, for cash, the drawer takes
    // what was collected, whether or not the back end answered. A customer
    // created offline (id 0 or below) is settled locally and queued. Offline,
    // the result says what was collected, the debt cleared and the tax in it,
    // as the back end's would.
    QCoro::Task<KhataSettleResult> settleDebt(qint64 id, KhataSettlePayload payload);
    // `changes` is a JSON object of the edited fields. A customer created
    // offline (id 0 or below) is only changed locally and queued.
    QCoro::Task<CustomerModel> updateCustomer(qint64 id, Json changes);
    // `fields` is a JSON object of the new customer's fields. Offline the
    // customer gets a negative temporary id and a client key.
    QCoro::Task<CustomerModel> createCustomer(Json fields);
    // Asks the back end to have the customer approve a credit charge; yields
    // its reply. Every failure reaches the caller.
    QCoro::Task<Json> requestKhataChargeApproval(qint64 id, double amount);

private:
    QCoro::Task<> _applySettlement(qint64 id, KhataSettlePayload payload);
    QString _now() const;
    QCoro::Task<KhataSettleResult> _settleOffline(qint64 id, KhataSettlePayload payload, QString clientUuid);
    QCoro::Task<CustomerModel> _updateOffline(qint64 id, Json changes);
    QCoro::Task<CustomerModel> _createOffline(Json fields, QString clientUuid);
    QCoro::Task<std::optional<QString>> _cachedClientUuid(qint64 id);
    qint64 _nowMs() const;

    ApiClient& _api;
    LocalDatabaseService& _database;
    LocalCustomerRepository& _localCustomers;
    const Clock& _clock;
};
