/*
 * Keeps customers in one table, each with its searchable columns and the whole record as JSON, and
 * works out balances, searches and a ledger from it. The balance column is what counts: reads lay
 * it over the JSON, and balance changes write both. The CustomerRows functions work on an open
 * database inside a caller's job and begin no transaction themselves; the repository methods take
 * the time, capture their arguments by value and wrap those functions in jobs for the database
 * service. A search asks the shared in-memory index for ids and loads those rows, or runs the SQL
 * search when the index gives no answer. The ledger is not stored but put together from credit
 * sales and queued settlements at each call.
 */
#include "pos/repositories/local_customer_repository.h"

#include "core/constants/order_statuses.h"
#include "core/constants/tenders.h"
#include "core/storage/local_database_service.h"
#include "core/utils/clock.h"
#include "core/utils/json_read.h"
#include "pos/repositories/customer_search_index.h"
#include "pos/repositories/local_order_repository.h"
#include "pos/repositories/outbox_repository.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <memory>

using namespace JsonRead;

namespace {

// Takes its values from cachedValues in this order. The client key and the synced flag are not
// named, so a replaced row gets the table's defaults for them.
const QString insertCachedSql =
    QStringLiteral("INSERT OR REPLACE INTO cached_customers\n"
                   "(id, name, phone, credit_limit, current_balance, tab_enabled, data_json, updated_at)\n"
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
// The first eight columns are those of insertCachedSql, so cachedValues serves both; save appends
// the last two values.
const QString insertLocalSql = QStringLiteral(
    "INSERT OR REPLACE INTO cached_customers\n"
    "(id, name, phone, credit_limit, current_balance, tab_enabled, data_json, updated_at, client_uuid, is_synced)\n"
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
// The search in SQL, for what the in-memory index leaves to it (typed
// wildcards, stored values of unusual types), which answers the same.
// The first 30 matches by name. Walking the name index for the order would
// read every row of the table whenever fewer than 30 match; instead the
// matches are found in the (phone, name) index, which holds both columns
// ("+name" keeps the name index out), and only those 30 rows are read.
const QString searchSql = QStringLiteral("SELECT data_json, current_balance FROM cached_customers\n"
                                         "WHERE id IN (SELECT id FROM cached_customers\n"
                                         "WHERE name LIKE ? OR phone LIKE ?\n"
                                         "ORDER BY +name ASC\n"
                                         "LIMIT 30)\n"
                                         "ORDER BY name ASC");
// The 30 largest debtors. No index holds the balance, so the table is read
// whole; the sort carries only the keys, and only the 30 rows are read again.
const QString largestDebtorsSql = QStringLiteral("SELECT data_json, current_balance FROM cached_customers\n"
                                                 "WHERE id IN (SELECT id FROM cached_customers\n"
                                                 "ORDER BY current_balance DESC, updated_at DESC, name ASC\n"
                                                 "LIMIT 30)\n"
                                                 "ORDER BY current_balance DESC, updated_at DESC, name ASC");
// The rows the search index chose, given as one JSON array of ids.
const QString byIdsSql = QStringLiteral("SELECT id, data_json, current_balance FROM cached_customers\n"
                                        "WHERE id IN (SELECT value FROM json_each(?))");
const QString byIdSql = QStringLiteral("SELECT data_json, current_balance FROM cached_customers WHERE id = ?");
const QString byUuidSql =
    QStringLiteral("SELECT data_json, current_balance FROM cached_customers WHERE client_uuid = ?");
// Id 0 stands for "no id" and a NULL key equals nothing, so a lookup with neither finds no row
// instead of some unrelated one.
const QString profileRowSql =
    QStringLiteral("SELECT * FROM cached_customers\n"
                   "WHERE (id = ? AND id != 0) OR (client_uuid IS NOT NULL AND client_uuid = ?)\n"
                   "LIMIT 1");
// Leaves current_balance alone: a profile edit must not move money. Clearing is_synced marks the
// row as differing from the back end.
const QString updateProfileSql = QStringLiteral(
    "UPDATE cached_customers\n"
    "SET name = ?, phone = ?, credit_limit = ?, tab_enabled = ?, data_json = ?, updated_at = ?, is_synced = 0\n"
    "WHERE id = ?");
const QString balanceRowSql =
    QStringLiteral("SELECT id, current_balance, data_json FROM cached_customers\n"
                   "WHERE (id = ? AND id != 0) OR (client_uuid IS NOT NULL AND client_uuid = ?)\n"
                   "LIMIT 1");
// Unlike updateProfileSql this does not touch is_synced, so moving a balance leaves the flag as it
// was.
const QString updateBalanceSql = QStringLiteral("UPDATE cached_customers\n"
                                                "SET current_balance = ?, data_json = ?, updated_at = ?\n"
                                                "WHERE id = ?");
const QString offlineRowSql =
    QStringLiteral("SELECT id, current_balance, data_json FROM cached_customers WHERE client_uuid = ?");
const QString serverRowSql = QStringLiteral("SELECT id, current_balance, data_json FROM cached_customers WHERE id = ?");
// Gives the offline row its server id in place. The balance column is not named, so whatever was
// charged while offline stays on the row.
const QString reconcileSql = QStringLiteral("UPDATE cached_customers\n"
                                            "SET id = ?, data_json = ?, is_synced = 1\n"
                                            "WHERE client_uuid = ?");
const QString deleteOfflineRowSql = QStringLiteral("DELETE FROM cached_customers WHERE client_uuid = ?");
const QString mergeIntoServerRowSql =
    QStringLiteral("UPDATE cached_customers\n"
                   "SET current_balance = ?, data_json = ?, client_uuid = ?, updated_at = ?\n"
                   "WHERE id = ?");
const QString idColumn = QStringLiteral("id");
const QString balanceColumn = QStringLiteral("current_balance");
const QString dataColumn = QStringLiteral("data_json");
const QString createdAtColumn = QStringLiteral("created_at");

constexpr qint64 msPerSecond = 1000;

QString localText(const QDateTime& time)
{
    return time.toLocalTime().toString(Qt::ISODateWithMs);
}

QString jsonText(const Json& json)
{
    return QString::fromStdString(json.dump());
}

// Stored JSON that is not an object fails the read that meets it.
Json decodeObject(const QVariant& text)
{
    const QByteArray bytes = text.toString().toUtf8();
    Json json = Json::parse(bytes.cbegin(), bytes.cend());
    if (!json.is_object()) {
        throwTypeError(json, "object");
    }
    return json;
}

// A NULL balance converts to 0.
double balanceOf(const SqlRow& row)
{
    return row.value(balanceColumn).toDouble();
}

// The record in `data_json`, with the balance of the row's own column.
CustomerModel customerOf(const SqlRow& row)
{
    return CustomerModel::fromJson(decodeObject(row.value(dataColumn))).copyWith(balanceOf(row));
}

// The balance figures inside `data_json` follow the column, unclamped.
void writeBalance(Json& data, double balance)
{
    data["current_tab_balance"] = balance;
    data["available_credit"] = readDouble(data, "credit_limit") - balance;
}

// The order is fixed by the column lists of insertCachedSql and insertLocalSql; a new column has
// to be added to all three in the same place, ahead of the two values that save appends.
QVariantList cachedValues(const CustomerModel& customer, const QString& updatedAt)
{
    return {customer.id,
            sqlText(customer.name),
            sqlText(customer.telephone),
            customer.creditLimit,
            customer.currentTabBalance,
            customer.tabEnabled ? 1 : 0,
            jsonText(customer.toJson()),
            updatedAt};
}

// A client key to look a row up by. An absent or empty key binds NULL, which
// matches no row: no customer or order is found through an empty key.
QString lookupKey(const std::optional<QString>& key)
{
    return key && !key->isEmpty() ? *key : QString();
}

// The profile fields the counter edits, copied as they were given.
void applyProfileChanges(Json& data, const Json& changes, double balance)
{
    // An absent key leaves the stored value alone, while a key that is present is copied even if
    // it holds null.
    for (const char* key : {"name", "first_name", "last_name", "telephone", "email", "tab_enabled"}) {
        if (changes.contains(key)) {
            data[key] = changes.at(key);
        }
    }
    // The limit is read as a number, not copied, because the available credit depends on it: a new
    // limit of 1000 with a balance of 250 leaves 750.
    if (changes.contains("credit_limit")) {
        const double limit = readDouble(changes, "credit_limit");
        data["credit_limit"] = limit;
        data["available_credit"] = limit - balance;
    }
    if (changes.contains("payment_terms_days")) {
        data["payment_terms_days"] = changes.at("payment_terms_days");
    }
}

// Gives the first four values of updateProfileSql, in its order. A name, phone or limit that the
// JSON does not hold keeps the row's present column value; tab_enabled has no such fallback and
// becomes 0.
QVariantList profileColumns(const Json& data, const SqlRow& row)
{
    const auto column = [&row](const char* name) { return row.value(QString::fromLatin1(name)); };
    const std::optional<QString> name = readOptionalString(data, "name");
    const std::optional<QString> phone = readOptionalString(data, "telephone");
    const std::optional<double> limit = readOptionalDouble(data, "credit_limit");
    return {name ? sqlText(*name) : column("name"), phone ? sqlText(*phone) : column("phone"),
            limit ? QVariant(*limit) : column("credit_limit"), readTrueOrOne(data, "tab_enabled", false) ? 1 : 0};
}

// Ledger -----------------------------------------------------------------

QDateTime timeOr(const QVariant& text, const QDateTime& fallback)
{
    // A NULL or unreadable time parses as invalid, and the fallback is used instead.
    const QDateTime parsed = QDateTime::fromString(text.toString(), Qt::ISODateWithMs);
    return parsed.isValid() ? parsed.toLocalTime() : fallback;
}

// The refunded share of a credit sale: the refunded lines with their share of
// tax, within 0 and the total; unreadable lines count as nothing refunded.
double refundedValue(const SqlRow& order, double total, double tax)
{
    // Must come before the clamp below: std::clamp needs its lower bound to be no greater than the
    // upper one, which a negative total would break.
    if (total < 0) {
        return 0;
    }
    try {
        const QVariant linesText = order.value(QStringLiteral("items_json"));
        // An order without stored lines counts as having an empty list, which sums to 0.
        const Json lines = linesText.isNull() ? Json::array() : Json::parse(linesText.toString().toStdString());
        if (!lines.is_array()) {
            return 0;
        }
        double sum = 0;
        for (const Json& line : lines) {
            // Elements that are not objects are skipped, but an object with a field that cannot be
            // read throws, and then the whole order counts as nothing refunded.
            if (line.is_object()) {
                sum += readDouble(line, "price") * double(readWholeNumber(line, "refunded_qty"));
            }
        }
        // Line prices are taken as without tax, so the order's tax rate is added back. With a
        // total of 110 and tax of 10 the base is 100 and the ratio 0.1; two refunded units at 20
        // make 40, and so 44. A base of 0 or less adds no tax, which also avoids dividing by zero.
        const double base = total - tax;
        const double ratio = base > 0 ? tax / base : 0;
        return std::clamp(sum * (1 + ratio), 0.0, total);
    } catch (const std::exception&) {
        return 0;
    }
}

// What a refunded credit sale gave back: what its lines record, or the whole
// total for a full refund whose lines record nothing.
double refundOf(const SqlRow& order, double total, double tax)
{
    // Any status other than the two refund ones gives 0 without reading the lines.
    const QString status = order.value(QStringLiteral("payment_status")).toString();
    const bool isRefunded = status == PaymentStatuses::refunded;
    if (!isRefunded && status != PaymentStatuses::partiallyRefunded) {
        return 0;
    }
    const double refund = refundedValue(order, total, tax);
    // For an order of 110 whose lines record nothing, a full refund gives 110 and a partial one
    // gives 0.
    return refund <= 0 && isRefunded ? total : refund;
}

// Appends the sale itself and, if something was given back, a second entry for the refund. The
// sale keeps its full amount; the refund is not subtracted from it.
void appendCreditSale(QList<CustomerKhataLedgerEntry>& entries, const SqlRow& order, const QDateTime& now)
{
    const double total = order.value(QStringLiteral("total_amount")).toDouble();
    const double tax = order.value(QStringLiteral("tax_amount")).toDouble();
    const QDateTime time = timeOr(order.value(createdAtColumn), now);
    const QString display = order.value(QStringLiteral("display_order_id")).toString();
    const QVariant serverId = order.value(QStringLiteral("server_order_id"));
    const std::optional<qint64> orderId =
        serverId.isNull() ? std::nullopt : std::optional<qint64>(serverId.toLongLong());

    CustomerKhataLedgerEntry charge;
    // An order without a server id gets the negative of its time in milliseconds, which for any
    // present-day time cannot equal a positive server id.
    charge.id = orderId.value_or(-time.toMSecsSinceEpoch());
    charge.type = QStringLiteral("charge");
    charge.amount = total;
    charge.baseAmount = total - tax;
    charge.taxAmount = tax;
    charge.paymentMethod = Tenders::khata;
    charge.orderId = orderId;
    charge.reference = display.isEmpty() ? QStringLiteral("Order") : display;
    charge.notes = QStringLiteral("POS Sale (Offline Cached)");
    charge.createdAt = time;
    entries.append(charge);

    const double refund = refundOf(order, total, tax);
    if (refund <= 0) {
        return;
    }
    // Starts as a copy of the charge, so the refund keeps its payment method and order id; the
    // fields that differ are set below.
    CustomerKhataLedgerEntry refundEntry = charge;
    // One further from zero than the charge's fallback id, so the two entries of one order differ:
    // a time of 1000 ms gives -1000 for the charge and -1001 for the refund.
    refundEntry.id = -(time.toMSecsSinceEpoch() + 1);
    refundEntry.type = QStringLiteral("refund_credit");
    refundEntry.amount = refund;
    // The refund already includes its share of tax, so it is entered as one sum with no tax part.
    refundEntry.baseAmount = refund;
    refundEntry.taxAmount = 0;
    refundEntry.reference = display.isEmpty() ? QStringLiteral("Refund") : QStringLiteral("REF-") + display;
    refundEntry.notes = QStringLiteral("Order Refund (Offline Cached)");
    // There is no separate refund time here, so one second after the sale is used. That is enough
    // for the newest-first sort to put the refund above its own sale.
    refundEntry.createdAt = time.addMSecs(msPerSecond);
    entries.append(refundEntry);
}

// A matching id that is not 0 settles it. Otherwise the client keys are compared, and an empty key
// in the payload matches nobody, so a settlement without any customer is not given to a customer
// who has no key.
bool isSettlementOf(const Json& payload, qint64 id, const std::optional<QString>& clientUuid)
{
    const std::optional<qint64> customerId = readOptionalInt(payload, "customer_id");
    if (customerId && *customerId != 0 && *customerId == id) {
        return true;
    }
    const std::optional<QString> customerUuid = readOptionalString(payload, "customer_client_uuid");
    return clientUuid && customerUuid && !customerUuid->isEmpty() && *customerUuid == *clientUuid;
}

// A queued settlement whose payload cannot be read is left out.
std::optional<CustomerKhataLedgerEntry> settlementOf(const SqlRow& row, qint64 id,
                                                     const std::optional<QString>& clientUuid, const QDateTime& now)
{
    // Covers both decoding and reading the fields, so one bad payload costs its own entry and not
    // the whole ledger.
    try {
        const Json payload = decodeObject(row.value(QStringLiteral("payload_json")));
        if (!isSettlementOf(payload, id, clientUuid)) {
            return std::nullopt;
        }
        const qint64 rowId = row.value(idColumn).toLongLong();
        CustomerKhataLedgerEntry entry;
        entry.id = rowId;
        entry.type = QStringLiteral("settlement");
        entry.amount = readDouble(payload, "amount");
        // A settlement has no tax part, so the base is the whole amount.
        entry.baseAmount = entry.amount;
        entry.taxAmount = 0;
        entry.paymentMethod = readString(payload, "payment_method", Tenders::cash);
        entry.reference = QStringLiteral("SETTLE-") + QString::number(rowId);
        entry.notes = readString(payload, "notes", QStringLiteral("Debt Settlement (Outbox)"));
        // A queue row without a readable time is dated now and so sorts among the newest.
        entry.createdAt = timeOr(row.value(createdAtColumn), now);
        return entry;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The cached customers of `ids`, in that order.
QList<CustomerModel> customersWithIds(Db& database, const QList<qint64>& ids)
{
    // Saves a query when the search found nobody.
    if (ids.isEmpty()) {
        return {};
    }
    QStringList idTexts;
    for (const qint64 id : ids) {
        // The ids travel as one JSON array such as [3,1,2], bound as a single value, so the
        // statement text is the same for any number of ids.
        idTexts.append(QString::number(id));
    }
    // The statement has no ORDER BY, so rows come in no promised order. They are kept by id here
    // and then picked in the order of the ids, which is the order the index chose.
    QHash<qint64, SqlRow> rows;
    for (SqlRow& row : database.query(byIdsSql, {QLatin1Char('[') + idTexts.join(u',') + QLatin1Char(']')})) {
        rows.insert(row.value(idColumn).toLongLong(), std::move(row));
    }
    QList<CustomerModel> customers;
    customers.reserve(ids.size());
    for (const qint64 id : ids) {
        // An id without a row is passed over, so the result may be shorter than the list of ids.
        if (const auto row = rows.constFind(id); row != rows.cend()) {
            customers.append(customerOf(*row));
        }
    }
    return customers;
}

} // namespace

// Adds a signed amount to the balance column and brings the JSON into line: from 250, an amount of
// 40 gives 290 and -40 gives 210. No row is created for an unknown customer; the call then does
// nothing. The new balance is worked out from one read and stored by a later write, so callers run
// it inside a transaction.
void CustomerRows::charge(Db& database, std::optional<qint64> id, double amount,
                          const std::optional<QString>& clientUuid, const QString& now)
{
    const QList<SqlRow> rows = database.query(balanceRowSql, {id.value_or(0), lookupKey(clientUuid)});
    if (rows.isEmpty()) {
        return;
    }
    const SqlRow& row = rows.first();
    const double balance = balanceOf(row) + amount;
    Json data = decodeObject(row.value(dataColumn));
    writeBalance(data, balance);
    // Updates by the id of the row that was found, because the lookup may have matched on the
    // client key with no id given.
    database.exec(updateBalanceSql, {balance, jsonText(data), now, row.value(idColumn)});
}

// The balance comes from the row's column, as in the other reads, and not from the JSON.
std::optional<CustomerModel> CustomerRows::byId(Db& database, qint64 id)
{
    const std::optional<SqlRow> row = database.queryFirst(byIdSql, {id});
    return row ? std::optional<CustomerModel>(customerOf(*row)) : std::nullopt;
}

// Replaces any row with the same key, balance included. A client key passed in goes before the
// customer's own; with neither, NULL is stored.
void CustomerRows::save(Db& database, const CustomerModel& customer, bool synced,
                        const std::optional<QString>& clientUuid, const QString& now)
{
    QVariantList values = cachedValues(customer, now);
    values << sqlNullable(clientUuid ? clientUuid : customer.clientUuid) << (synced ? 1 : 0);
    database.exec(insertLocalSql, values);
}

// Looks the customer up by id alone, as the missing key binds NULL. The changes are laid over the
// stored JSON, and the columns are then derived from the result, so both hold the same profile.
// The returned customer is built from that JSON with the balance read at the start, without
// another query. It gives nothing when the id is 0 or not cached, and the caller supplies the
// transaction.
std::optional<CustomerModel> CustomerRows::updateProfile(Db& database, qint64 id, const Json& changes,
                                                         const QString& now)
{
    const std::optional<SqlRow> row = database.queryFirst(profileRowSql, {id, lookupKey(std::nullopt)});
    if (!row) {
        return std::nullopt;
    }
    const double balance = balanceOf(*row);
    Json data = decodeObject(row->value(dataColumn));
    applyProfileChanges(data, changes, balance);
    QVariantList values = profileColumns(data, *row);
    values << jsonText(data) << now << row->value(idColumn);
    database.exec(updateProfileSql, values);
    return CustomerModel::fromJson(data).copyWith(balance);
}

// The index is held by shared pointer because search jobs capture their own share of it, so a
// queued job can still use it after the repository is gone.
LocalCustomerRepository::LocalCustomerRepository(LocalDatabaseService& database, const Clock& clock)
    : _database(database)
    , _clock(clock)
    , _searchIndex(std::make_shared<CustomerSearchIndex>())
{
}

// Methods call this before handing over their job, so a row bears the time of the request and not
// the time at which the worker reached it.
QString LocalCustomerRepository::_nowText() const
{
    return localText(_clock.now());
}

// All customers are written in one transaction with the same time. An empty list returns early and
// queues no job.
QCoro::Task<> LocalCustomerRepository::cacheCustomers(QList<CustomerModel> customers)
{
    if (customers.isEmpty()) {
        co_return;
    }
    const QString now = _nowText();
    auto job = [customers, now](Db& database) {
        database.transaction([&] {
            for (const CustomerModel& customer : customers) {
                database.exec(insertCachedSql, cachedValues(customer, now));
            }
        });
    };
    co_await _database.run(*this, std::move(job));
}

// An empty query, or one of spaces alone, lists the largest debtors; any other text is searched in
// name and phone. Both ways end in customerOf, so the caller cannot tell whether the index or SQL
// answered.
QCoro::Task<QList<CustomerModel>> LocalCustomerRepository::searchCachedCustomers(QString query)
{
    const QString trimmed = query.trimmed();
    auto job = [trimmed, index = _searchIndex](Db& database) {
        const std::optional<QList<qint64>> ids =
            trimmed.isEmpty() ? index->largestDebtors(database) : index->matches(database, trimmed);
        // An empty list of ids is an answer too, namely that nobody matched. SQL is asked only
        // when the index returned no value at all.
        if (ids) {
            return customersWithIds(database, *ids);
        }
        QList<SqlRow> rows;
        if (trimmed.isEmpty()) {
            rows = database.query(largestDebtorsSql);
        } else {
            // The text goes into the pattern as typed, so "%" and "_" act as wildcards here: "a_c"
            // also finds "abc".
            const QString pattern = QLatin1Char('%') + trimmed + QLatin1Char('%');
            rows = database.query(searchSql, {pattern, pattern});
        }
        QList<CustomerModel> customers;
        customers.reserve(rows.size());
        for (const SqlRow& row : rows) {
            customers.append(customerOf(row));
        }
        return customers;
    };
    co_return co_await _database.run(*this, std::move(job));
}

QCoro::Task<std::optional<CustomerModel>> LocalCustomerRepository::getCustomerById(qint64 id)
{
    return _readOne(byIdSql, id);
}

QCoro::Task<std::optional<CustomerModel>> LocalCustomerRepository::getCustomerByUuid(QString clientUuid)
{
    return _readOne(byUuidSql, clientUuid);
}

// Shared by the lookups by id and by client key, which differ only in statement and value. Both
// are taken by value, as the coroutine may still need them after the caller has returned.
QCoro::Task<std::optional<CustomerModel>> LocalCustomerRepository::_readOne(QString sql, QVariant value)
{
    auto job = [sql, value](Db& database) -> std::optional<CustomerModel> {
        const QList<SqlRow> rows = database.query(sql, {value});
        if (rows.isEmpty()) {
            return std::nullopt;
        }
        return customerOf(rows.first());
    };
    co_return co_await _database.run(*this, std::move(job));
}

// One INSERT OR REPLACE is atomic by itself, so no transaction is opened here.
QCoro::Task<> LocalCustomerRepository::saveLocalCustomer(CustomerModel customer, bool synced,
                                                         std::optional<QString> clientUuid)
{
    const QString now = _nowText();
    auto job = [customer, synced, clientUuid, now](Db& database) {
        CustomerRows::save(database, customer, synced, clientUuid, now);
    };
    co_await _database.run(*this, std::move(job));
}

// The transaction joins the read of the row with its update, so no other write comes between them.
// The updated customer is passed out through it, or nothing when the row is not cached.
QCoro::Task<std::optional<CustomerModel>> LocalCustomerRepository::updateLocalCustomerProfile(qint64 id, Json changes)
{
    const QString now = _nowText();
    auto job = [id, changes, now](Db& database) {
        return database.transaction([&] { return CustomerRows::updateProfile(database, id, changes, now); });
    };
    co_return co_await _database.run(*this, std::move(job));
}

// Gives a customer created offline the id assigned by the back end. If no row has that id yet, the
// offline row simply takes it; if one has, the two are merged and the offline row is removed. The
// whole change is one transaction, so no reader meets both rows with the debt counted twice, or
// neither.
QCoro::Task<> LocalCustomerRepository::reconcileServerCustomerId(QString clientUuid, qint64 serverId)
{
    const QString now = _nowText();
    auto job = [clientUuid, serverId, now](Db& database) {
        database.transaction([&] {
            const QList<SqlRow> offlineRows = database.query(offlineRowSql, {clientUuid});
            // No row with this client key means nothing to reconcile, and the orders are left
            // alone as well.
            if (offlineRows.isEmpty()) {
                return;
            }
            const SqlRow& offline = offlineRows.first();
            // When the offline row already bears the server id, a lookup would find that same row
            // and the merge would add its balance to itself. Treating it as "no other row" leads
            // to the plain update instead.
            const QList<SqlRow> serverRows = offline.value(idColumn).toLongLong() == serverId
                ? QList<SqlRow>()
                : database.query(serverRowSql, {serverId});
            if (serverRows.isEmpty()) {
                // The id is stored in the JSON under two keys as well as in the column, and all of
                // them change together so that the decoded customer agrees with its row.
                Json data = decodeObject(offline.value(dataColumn));
                data["id"] = serverId;
                data["customer_id"] = serverId;
                data["client_uuid"] = clientUuid;
                data["is_synced"] = true;
                database.exec(reconcileSql, {serverId, jsonText(data), clientUuid});
            } else {
                // The back end's customer was cached from a list first: what was
                // charged to the offline row is still owed, now under the server id.
                const SqlRow& server = serverRows.first();
                // A server row with 100 and an offline row with 40 become one row owing 140.
                const double balance = balanceOf(server) + balanceOf(offline);
                // The server's record is the one that is kept; of the offline row, the balance and
                // the client key are carried over.
                Json data = decodeObject(server.value(dataColumn));
                writeBalance(data, balance);
                data["client_uuid"] = clientUuid;
                // The client key column is unique: the offline row goes first.
                database.exec(deleteOfflineRowSql, {clientUuid});
                database.exec(mergeIntoServerRowSql, {balance, jsonText(data), clientUuid, now, serverId});
            }
            // Reached in both cases, and inside the same transaction as the change to the customer
            // row.
            OrderRows::setCustomerId(database, clientUuid, serverId);
        });
    };
    co_await _database.run(*this, std::move(job));
}

// Despite the name, a positive amount raises current_balance, which is what the customer owes, and
// so lowers the available credit.
QCoro::Task<> LocalCustomerRepository::deductCreditBalanceLocally(std::optional<qint64> id, double amount,
                                                                  std::optional<QString> customerClientUuid)
{
    return _moveBalance(id, amount, std::move(customerClientUuid));
}

// The exact opposite of deductCreditBalanceLocally: the same amount with its sign turned, so the
// pair leaves the balance where it was, apart from floating-point rounding.
QCoro::Task<> LocalCustomerRepository::revertCreditBalanceLocally(std::optional<qint64> id, double amount,
                                                                  std::optional<QString> customerClientUuid)
{
    return _moveBalance(id, -amount, std::move(customerClientUuid));
}

// Supplies the transaction that CustomerRows::charge needs around its read and write. An unknown
// customer is passed over without an error.
QCoro::Task<> LocalCustomerRepository::_moveBalance(std::optional<qint64> id, double signedAmount,
                                                    std::optional<QString> clientUuid)
{
    const QString now = _nowText();
    auto job = [id, signedAmount, clientUuid, now](Db& database) {
        database.transaction([&] { CustomerRows::charge(database, id, signedAmount, clientUuid, now); });
    };
    co_await _database.run(*this, std::move(job));
}

// Builds the ledger from two sources, the cached credit sales and the settlements in the outbox,
// and returns it newest first.
QCoro::Task<QList<CustomerKhataLedgerEntry>> LocalCustomerRepository::getLocalKhataLedgerEntries(
    qint64 id, std::optional<QString> clientUuid)
{
    // One time for the whole call, so all entries without a readable time of their own fall back
    // to the same moment.
    const QDateTime now = _clock.now();
    auto job = [id, clientUuid, now](Db& database) {
        QList<CustomerKhataLedgerEntry> entries;
        // The key goes through lookupKey here because it is used for a database lookup. The
        // settlements below get it unchanged, as isSettlementOf rules out empty keys itself.
        for (const SqlRow& order : OrderRows::creditSales(database, id, lookupKey(clientUuid))) {
            appendCreditSale(entries, order, now);
        }
        // The query is not given a customer, so each queued settlement is decoded and compared in
        // settlementOf, which returns nothing for those of others.
        for (const SqlRow& row : OutboxRows::queuedSettlements(database)) {
            if (auto settlement = settlementOf(row, id, clientUuid, now)) {
                entries.append(*settlement);
            }
        }
        // Stable, so entries of the same moment stay in the order they were added: sales come
        // before settlements.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const CustomerKhataLedgerEntry& left, const CustomerKhataLedgerEntry& right) {
                             return left.createdAt > right.createdAt;
                         });
        return entries;
    };
    co_return co_await _database.run(*this, std::move(job));
}
