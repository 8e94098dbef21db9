#include "pos/repositories/customer_repository.h"

#include "core/api/api_client.h"
#include "core/api/api_endpoints.h"
#include "core/api/api_exception.h"
#include "core/api/api_headers.h"
#include "core/api/reply_id.h"
#include "core/constants/outbox_actions.h"
#include "core/constants/tenders.h"
#include "core/storage/local_database_service.h"
#include "core/utils/clock.h"
#include "core/utils/json_read.h"
#include "core/utils/money.h"
#include "core/utils/uuid_generator.h"
#include "engine/while_alive.h"
#include "pos/repositories/local_customer_repository.h"
#include "pos/repositories/local_shift_repository.h"
#include "pos/repositories/outbox_repository.h"

#include <QDebug>

#include <exception>
#include <optional>

using namespace JsonRead;

namespace {

const QString customersPath = QStringLiteral("/customers");

constexpr int browseLimit = 50;
constexpr qint64 defaultPaymentTermsDays = 30;

void logFailure(const char* step, const std::exception& error)
{
    qWarning().noquote() << "⚠️ [CustomerRepository]:" << step << "-" << error.what();
}

// The back end could not be used and the local store answers instead: the
// offline path doing its work, not a fault.
void logFallback(const char* step, const std::exception& error)
{
    qDebug().noquote() << "🔗 [CustomerRepository]:" << step << "-" << error.what();
}

// The reply's `data` object when it has one, else the reply; it must be an object.
const Json& unwrapped(const Json& reply)
{
    const Json& body = unwrapData(reply);
    if (!body.is_object()) {
        throwTypeError(body, "object");
    }
    return body;
}

const Json& customerIn(const Json& reply)
{
    const Json& body = unwrapped(reply);
    const auto customer = body.find("customer");
    return customer != body.end() && customer->is_object() ? *customer : body;
}

CustomerModel readCustomer(const Json& reply)
{
    return CustomerModel::fromJson(customerIn(reply));
}

// A new customer counts as created only under the id the back end gave it.
CustomerModel readCreatedCustomer(const Json& reply)
{
    ReplyId::required(customerIn(reply), {"id", "customer_id"});
    return readCustomer(reply);
}

// The first, online attempt and the outbox row that may follow it share one
// key, so the back end can tell a retry from a second request.
ApiHeaders idempotencyKey(const QString& clientUuid)
{
    return ApiHeaders{{QStringLiteral("X-Idempotency-Key"), clientUuid}};
}

KhataSettleResult readSettleResult(const Json& reply)
{
    return KhataSettleResult::fromJson(unwrapped(reply));
}

// The back end's answer, read; none when the back end could not be used (no
// answer, a 5xx, 408 or 429, a 409, a reply that cannot be used). A refusal is
// thrown.
template <typename Result>
QCoro::Task<std::optional<Result>> answerOrNone(QCoro::Task<Json> request, Result (*read)(const Json&),
                                                const char* step)
{
    try {
        const Json reply = co_await std::move(request);
        co_return read(reply);
    } catch (const ApiException& error) {
        if (error.isRefusal()) {
            throw;
        }
        logFallback(step, error);
    } catch (const std::exception& error) {
        logFallback(step, error);
    }
    co_return std::nullopt;
}

// Once the back end has taken a change, a failing local step is logged and the
// back end's result still returned: reporting a failure would invite the
// cashier to repeat what the back end already holds, and running the offline
// path would repeat it through the outbox.
template <typename T> QCoro::Task<> afterAccepted(QCoro::Task<T> step, const char* what)
{
    try {
        co_await std::move(step);
    } catch (const std::exception& error) {
        logFailure(what, error);
    }
}

// What the customer pays, in cash or on the card: the amount, with the tax on
// top when tax is added to it. A cash settlement puts it in the drawer.
double amountCollected(const KhataSettlePayload& payload)
{
    const bool addsTax = payload.taxMode == QLatin1String("exclusive") && payload.taxRate > 0;
    return money::round2(addsTax ? payload.amount + payload.amount * payload.taxRate / 100 : payload.amount);
}

// The tax in what was collected: what was added on top, or, when the amount
// includes it, the amount's share at the rate.
double taxCollected(const KhataSettlePayload& payload, double collected)
{
    if (payload.taxMode != QLatin1String("inclusive")) {
        return money::round2(collected - payload.amount);
    }
    const double rate = payload.taxRate;
    return rate > 0 ? money::round2(payload.amount * rate / (100 + rate)) : 0;
}

// Worker side: the balance falls by the settled amount and, for cash, the
// drawer takes what was collected, counted as settlement cash.
void applySettlement(Db& database, qint64 id, const KhataSettlePayload& payload, const QString& now)
{
    CustomerRows::charge(database, id, -payload.amount, std::nullopt, now);
    if (payload.paymentMethod == Tenders::cash) {
        ShiftRows::addSettlementCash(database, amountCollected(payload));
    }
}

// A customer made from the counter's fields while the back end cannot say
// otherwise: no balance, not synced.
CustomerModel unsyncedCustomer(const Json& fields, qint64 id)
{
    CustomerModel customer;
    customer.id = id;
    customer.firstName = readString(fields, "first_name");
    customer.lastName = readString(fields, "last_name");
    customer.name = readString(fields, "name");
    customer.telephone = readString(fields, "telephone");
    customer.email = readOptionalString(fields, "email");
    customer.tabEnabled = readTrueOrOne(fields, "tab_enabled", false);
    customer.creditLimit = readDouble(fields, "credit_limit");
    customer.currentTabBalance = 0;
    customer.paymentTermsDays = readWholeNumber(fields, "payment_terms_days", defaultPaymentTermsDays);
    customer.isSynced = false;
    return customer;
}

QString nameForNewCustomer(const Json& fields, const CustomerModel& customer)
{
    if (const std::optional<QString> name = readOptionalString(fields, "name")) {
        return *name;
    }
    if (!customer.firstName.isEmpty() || !customer.lastName.isEmpty()) {
        return (customer.firstName + u' ' + customer.lastName).trimmed();
    }
    return QStringLiteral("Offline Patron");
}

// The queued form of a change to a customer: the caller's keys as given, then
// whom it concerns.
Json queuedChange(Json body, qint64 id, const std::optional<QString>& customerClientUuid, const QString& clientUuid)
{
    body["customer_id"] = id;
    body["customer_client_uuid"] = customerClientUuid;
    body["client_uuid"] = clientUuid;
    body["is_offline"] = true;
    return body;
}

} // namespace

CustomerRepository::CustomerRepository(ApiClient& api, LocalDatabaseService& database,
                                       LocalCustomerRepository& localCustomers, const Clock& clock)
    : _api(api)
    , _database(database)
    , _localCustomers(localCustomers)
    , _clock(clock)
{
}

qint64 CustomerRepository::_nowMs() const
{
    return _clock.now().toMSecsSinceEpoch();
}

QString CustomerRepository::_now() const
{
    return _clock.now().toLocalTime().toString(Qt::ISODateWithMs);
}

// GCC 12 may destroy a temporary of a co_await expression twice, so every
// awaited task below is made in a statement of its own and awaited by name.
QCoro::Task<QList<CustomerModel>> CustomerRepository::searchCustomers(QString query)
{
    const QString trimmed = query.trimmed();
    QList<CustomerModel> localMatches;
    try {
        auto cachedSearch = whileAlive(this, _localCustomers.searchCachedCustomers(trimmed));
        localMatches = co_await std::move(cachedSearch);
    } catch (const std::exception& error) {
        logFailure("cached search failed", error);
    }
    try {
        const Json parameters = trimmed.isEmpty() ? Json{{"limit", browseLimit}} : Json{{"q", trimmed}};
        auto request = whileAlive(this, _api.get(customersPath, parameters));
        const Json reply = co_await std::move(request);
        const QList<CustomerModel> customers =
            readObjectList<CustomerModel>(unwrapped(reply), "customers", &CustomerModel::fromJson);
        if (!customers.isEmpty()) {
            auto caching = whileAlive(this, _localCustomers.cacheCustomers(customers));
            co_await std::move(caching);
        }
        co_return customers;
    } catch (const std::exception& error) {
        logFallback("search answered from the cache", error);
    }
    co_return localMatches;
}

QCoro::Task<CustomerModel> CustomerRepository::getCustomer(qint64 id)
{
    std::exception_ptr failure;
    try {
        auto request = whileAlive(this, _api.get(ApiEndpoints::customerDetails(id)));
        const Json reply = co_await std::move(request);
        co_return readCustomer(reply);
    } catch (const std::exception& error) {
        logFallback("customer read from the cache", error);
        failure = std::current_exception();
    }
    auto lookup = whileAlive(this, _localCustomers.getCustomerById(id));
    const std::optional<CustomerModel> cached = co_await std::move(lookup);
    if (!cached) {
        std::rethrow_exception(failure);
    }
    co_return *cached;
}

QCoro::Task<QList<CustomerKhataLedgerEntry>> CustomerRepository::getKhataLedger(qint64 id)
{
    try {
        auto request = whileAlive(this, _api.get(ApiEndpoints::customerKhataLedger(id)));
        const Json reply = co_await std::move(request);
        co_return readObjectList<CustomerKhataLedgerEntry>(unwrapped(reply), "entries",
                                                           &CustomerKhataLedgerEntry::fromJson);
    } catch (const std::exception& error) {
        logFallback("ledger built locally", error);
    }
    try {
        auto keyLookup = _cachedClientUuid(id);
        const std::optional<QString> clientUuid = co_await std::move(keyLookup);
        auto localLedger = whileAlive(this, _localCustomers.getLocalKhataLedgerEntries(id, clientUuid));
        co_return co_await std::move(localLedger);
    } catch (const std::exception& error) {
        logFailure("local ledger failed", error);
    }
    co_return QList<CustomerKhataLedgerEntry>();
}

QCoro::Task<KhataSettleResult> CustomerRepository::settleDebt(qint64 id, KhataSettlePayload payload)
{
    const QString clientUuid = UuidGenerator::v4();
    // The back end cannot know a customer created here until it is synced.
    if (id > 0) {
        auto request = whileAlive(
            this, _api.post(ApiEndpoints::customerKhataSettle(id), payload.toJson(), idempotencyKey(clientUuid)));
        auto answer = answerOrNone(std::move(request), &readSettleResult, "settlement queued offline");
        const std::optional<KhataSettleResult> accepted = co_await std::move(answer);
        if (accepted) {
            auto localSteps = afterAccepted(_applySettlement(id, payload), "settlement accepted, figures not updated");
            co_await std::move(localSteps);
            co_return *accepted;
        }
    }
    auto offline = _settleOffline(id, std::move(payload), clientUuid);
    co_return co_await std::move(offline);
}

QCoro::Task<> CustomerRepository::_applySettlement(qint64 id, KhataSettlePayload payload)
{
    auto job = [id, payload, now = _now()](Db& database) {
        database.transaction([&] { applySettlement(database, id, payload, now); });
    };
    co_await _database.run(*this, std::move(job));
}

QCoro::Task<KhataSettleResult> CustomerRepository::_settleOffline(qint64 id, KhataSettlePayload payload,
                                                                  QString clientUuid)
{
    auto job = [id, payload, clientUuid, now = _now()](Db& database) {
        return database.transaction([&] {
            applySettlement(database, id, payload, now);
            const std::optional<CustomerModel> cached = CustomerRows::byId(database, id);
            const Json queued =
                queuedChange(payload.toJson(), id, cached ? cached->clientUuid : std::nullopt, clientUuid);
            OutboxRows::enqueue(database, {OutboxActions::khataSettle, clientUuid, queued});
            return cached;
        });
    };
    const std::optional<CustomerModel> cached = co_await _database.run(*this, std::move(job));
    KhataSettleResult result;
    result.transactionId = _nowMs();
    result.amountCollected = amountCollected(payload);
    result.baseSettled = payload.amount;
    result.taxAmount = taxCollected(payload, result.amountCollected);
    result.newBalance = cached ? cached->currentTabBalance : 0;
    result.isOffline = true;
    co_return result;
}

QCoro::Task<CustomerModel> CustomerRepository::updateCustomer(qint64 id, Json changes)
{
    if (id > 0) {
        auto request = whileAlive(this, _api.put(ApiEndpoints::customerDetails(id), changes));
        auto answer = answerOrNone(std::move(request), &readCustomer, "edit queued offline");
        const std::optional<CustomerModel> accepted = co_await std::move(answer);
        if (accepted) {
            auto caching = afterAccepted(whileAlive(this, _localCustomers.updateLocalCustomerProfile(id, changes)),
                                         "edit accepted, cache not updated");
            co_await std::move(caching);
            co_return *accepted;
        }
    }
    auto offline = _updateOffline(id, std::move(changes));
    co_return co_await std::move(offline);
}

QCoro::Task<CustomerModel> CustomerRepository::_updateOffline(qint64 id, Json changes)
{
    const QString clientUuid = UuidGenerator::v4();
    auto job = [id, changes, clientUuid, now = _now()](Db& database) {
        return database.transaction([&] {
            const std::optional<CustomerModel> cached = CustomerRows::updateProfile(database, id, changes, now);
            const Json queued = queuedChange(changes, id, cached ? cached->clientUuid : std::nullopt, clientUuid);
            OutboxRows::enqueue(database, {OutboxActions::customerUpdate, clientUuid, queued});
            return cached;
        });
    };
    const std::optional<CustomerModel> cached = co_await _database.run(*this, std::move(job));
    co_return cached ? *cached : unsyncedCustomer(changes, id);
}

QCoro::Task<CustomerModel> CustomerRepository::createCustomer(Json fields)
{
    const QString clientUuid = UuidGenerator::v4();
    auto request = whileAlive(this, _api.post(customersPath, fields, idempotencyKey(clientUuid)));
    auto answer = answerOrNone(std::move(request), &readCreatedCustomer, "new customer created offline");
    const std::optional<CustomerModel> accepted = co_await std::move(answer);
    if (accepted) {
        auto caching = afterAccepted(whileAlive(this, _localCustomers.saveLocalCustomer(*accepted, true)),
                                     "customer created, not cached");
        co_await std::move(caching);
        co_return *accepted;
    }
    auto offline = _createOffline(std::move(fields), clientUuid);
    co_return co_await std::move(offline);
}

QCoro::Task<CustomerModel> CustomerRepository::_createOffline(Json fields, QString clientUuid)
{
    CustomerModel customer = unsyncedCustomer(fields, -_nowMs());
    customer.name = nameForNewCustomer(fields, customer);
    customer.address = readOptionalString(fields, "address");
    customer.clientUuid = clientUuid;
    fields["client_uuid"] = clientUuid;
    fields["is_offline"] = true;
    auto job = [customer, fields, clientUuid, now = _now()](Db& database) {
        database.transaction([&] {
            CustomerRows::save(database, customer, false, clientUuid, now);
            OutboxRows::enqueue(database, {OutboxActions::customerCreate, clientUuid, fields});
        });
    };
    co_await _database.run(*this, std::move(job));
    co_return customer;
}

QCoro::Task<Json> CustomerRepository::requestKhataChargeApproval(qint64 id, double amount)
{
    Json body;
    body["amount"] = amount;
    auto request = whileAlive(this, _api.post(ApiEndpoints::customerKhataAuthRequest(id), std::move(body)));
    const Json reply = co_await std::move(request);
    Json approval = unwrapped(reply);
    co_return approval;
}

QCoro::Task<std::optional<QString>> CustomerRepository::_cachedClientUuid(qint64 id)
{
    auto lookup = whileAlive(this, _localCustomers.getCustomerById(id));
    const std::optional<CustomerModel> cached = co_await std::move(lookup);
    co_return cached ? cached->clientUuid : std::nullopt;
}
