/*
 * Keeps the last bootstrap as JSON text in `cached_settings` and answers questions about staff,
 * tax and tenant from it without the network. On the way in, bootstrapRows splits one bootstrap
 * into up to four keyed rows, which cacheBootstrap writes in one transaction. On the way out, a
 * job on the database worker fetches the text of a row, and the text is decoded either in that job
 * or in the awaiting coroutine. The two PIN checks join the staff row with the tenant id, since
 * both go into the hash. Unreadable tax settings turn into a rate of 0, whereas an unreadable
 * staff list or bootstrap is thrown to the caller of its getter.
 */
#include "pos/repositories/local_settings_repository.h"

#include "core/config/app_env.h"
#include "core/constants/tenders.h"
#include "core/storage/local_database_service.h"
#include "core/utils/json_read.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>

#include <sodium.h>

#include <algorithm>
#include <exception>
#include <iterator>

namespace {

// The keys of the rows. Staff and tax repeat parts of the bootstrap row, so that a reader of one
// part need not decode the whole object; the tenant id may also come from the caller.
const QString bootstrapKey = QStringLiteral("bootstrap");
const QString staffKey = QStringLiteral("staff");
const QString taxKey = QStringLiteral("tax");
const QString tenantIdKey = QStringLiteral("tenant_id");
const QString valueColumn = QStringLiteral("value_json");

// The placeholders take the values in the order bootstrapRows lays them out: key, JSON text,
// timestamp.
const QString upsertSql =
    QStringLiteral("INSERT OR REPLACE INTO cached_settings (key, value_json, updated_at) VALUES (?, ?, ?)");
const QString valueSql = QStringLiteral("SELECT value_json FROM cached_settings WHERE key = ?");

QString localTimestamp()
{
    // Local time with milliseconds and without a zone offset, which is how Qt writes a local
    // QDateTime in this format.
    return QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
}

QString encode(const Json& value)
{
    return QString::fromStdString(value.dump());
}

Json decode(const QString& text)
{
    // The parser works on UTF-8 bytes. Text that is not valid JSON, empty text included, throws,
    // and it is up to each caller whether that is an error or a missing value.
    const QByteArray bytes = text.toUtf8();
    return Json::parse(bytes.cbegin(), bytes.cend());
}

std::optional<QString> readValue(Db& db, const QString& key)
{
    const std::optional<SqlRow> row = db.queryFirstDirect(valueSql, {key});
    // No row means the value was never cached, which callers keep apart from a row whose text
    // cannot be read.
    if (!row) {
        return std::nullopt;
    }
    return row->value(valueColumn).toString();
}

// A number member truncated toward zero; anything else (or a number beyond
// 64 bits) is no tenant id.
std::optional<qint64> wholeNumberAt(const Json& object, const char* key)
{
    if (!object.is_object()) {
        return std::nullopt;
    }
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number()) {
        return std::nullopt;
    }
    try {
        return JsonRead::toWholeNumber(*found);
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

// `tenant_id`, else the `id` of the `tenant` map.
std::optional<qint64> tenantIdOf(const Json& bootstrap)
{
    if (const auto id = wholeNumberAt(bootstrap, "tenant_id")) {
        return id;
    }
    // Reached only when the top-level id is missing or unusable. A `tenant` that is no map also
    // ends as none, through the check in wholeNumberAt.
    if (bootstrap.is_object() && bootstrap.contains("tenant")) {
        return wholeNumberAt(bootstrap.at("tenant"), "id");
    }
    return std::nullopt;
}

// The same text the back end hashes: PIN, prefix, tenant id, "_", staff id.
QByteArray pinHash(const QString& pin, qint64 tenantId, qint64 staffId)
{
    // For PIN 1234, tenant 5 and staff member 12 the text is "1234", the prefix, then "5_12". The
    // underscore keeps pairs of ids apart: tenant 1 with staff 23 and tenant 12 with staff 3 would
    // otherwise both end in "123".
    const QString salted =
        pin + AppEnv::pinHashPrefix() + QString::number(tenantId) + QLatin1Char('_') + QString::number(staffId);
    // The result is 64 lowercase hex characters, so a stored hash matches only in lowercase hex.
    return QCryptographicHash::hash(salted.toUtf8(), QCryptographicHash::Sha256).toHex();
}

// Constant time, so the comparison tells nothing about how much of a hash matched.
bool hashMatches(const QByteArray& computed, const std::optional<QString>& stored)
{
    if (!stored.has_value()) {
        return false;
    }
    const QByteArray expected = stored->toUtf8();
    // The sizes are compared first because sodium_memcmp reads the same number of bytes from both
    // buffers; a shorter stored hash would be read past its end.
    return expected.size() == computed.size()
        && sodium_memcmp(expected.constData(), computed.constData(), static_cast<size_t>(computed.size())) == 0;
}

bool hasPinHash(const StaffUser& staff)
{
    // An empty hash counts as none, so such a staff member fails both PIN checks.
    return staff.pinHash.has_value() && !staff.pinHash->isEmpty();
}

void warnTaxUnreadable(const std::exception& error)
{
    qWarning().noquote() << QStringLiteral("⚠️ [LocalSettingsRepository]: cached tax settings unreadable, "
                                           "no tax applied: %1")
                                .arg(QString::fromUtf8(error.what()));
}

double taxRateOf(const Json& tax, const QString& paymentMethod)
{
    const auto enabled = tax.find("is_tax_enabled");
    // Only an explicit boolean false switches tax off. A missing flag, or one of another type,
    // leaves the rates below in force.
    if (enabled != tax.end() && enabled->is_boolean() && !enabled->get<bool>()) {
        return 0.0;
    }
    // The tender is compared in lowercase, so "Card" counts too. Without a card rate it falls
    // through to the general rate below.
    if (paymentMethod.toLower() == Tenders::card) {
        if (const Json* cardRate = JsonRead::find(tax, "card_tax_rate")) {
            return JsonRead::toDouble(*cardRate);
        }
    }
    const Json* rate = JsonRead::find(tax, {"cash_tax_rate", "tax_rate", "rate", "value"});
    return rate != nullptr ? JsonRead::toDouble(*rate) : 0.0;
}

// The rows of one cached bootstrap: the whole object, then its staff list and
// tax map when present, then the tenant id when one is known.
QList<QVariantList> bootstrapRows(const Json& bootstrap, std::optional<qint64> tenantId, const QString& timestamp)
{
    QList<QVariantList> rows{{bootstrapKey, encode(bootstrap), timestamp}};
    const auto staff = bootstrap.find("staff");
    // A `staff` of another type is skipped like a missing one: the whole-object row is replaced,
    // but the earlier staff row stays. The tax map is treated the same way.
    if (staff != bootstrap.end() && staff->is_array()) {
        rows.append({staffKey, encode(*staff), timestamp});
    }
    const auto tax = bootstrap.find("tax");
    if (tax != bootstrap.end() && tax->is_object()) {
        rows.append({taxKey, encode(*tax), timestamp});
    }
    // The caller's id wins over the one in the bootstrap. With neither, no row is added and an
    // earlier tenant id stays in force.
    const std::optional<qint64> resolvedTenantId = tenantId.has_value() ? tenantId : tenantIdOf(bootstrap);
    if (resolvedTenantId.has_value()) {
        rows.append({tenantIdKey, encode(Json(*resolvedTenantId)), timestamp});
    }
    return rows;
}

} // namespace

LocalSettingsRepository::LocalSettingsRepository(LocalDatabaseService& database)
    : _database(database)
{
}

QCoro::Task<> LocalSettingsRepository::cacheBootstrap(Json bootstrap, std::optional<qint64> tenantId)
{
    // Checked before anything is written, so a malformed answer leaves the earlier cache as it
    // was.
    if (!bootstrap.is_object()) {
        JsonRead::throwTypeError(bootstrap, "object");
    }
    // The rows are built and encoded while the job is being made, so the worker only writes, and
    // an encoding error surfaces before the database is touched.
    auto job = [rows = bootstrapRows(bootstrap, tenantId, localTimestamp())](Db& db) {
        db.transaction([&db, &rows] {
            for (const QVariantList& row : rows) {
                db.exec(upsertSql, row);
            }
        });
    };
    co_await _database.run(*this, std::move(job));
}

QCoro::Task<std::optional<Json>> LocalSettingsRepository::getCachedBootstrap()
{
    const auto text = co_await _readValue(bootstrapKey);
    if (!text.has_value()) {
        co_return std::nullopt;
    }
    Json bootstrap = decode(*text);
    if (!bootstrap.is_object()) {
        JsonRead::throwTypeError(bootstrap, "object");
    }
    co_return bootstrap;
}

QCoro::Task<QList<StaffUser>> LocalSettingsRepository::getCachedStaff()
{
    const auto text = co_await _readValue(staffKey);
    if (!text.has_value()) {
        co_return QList<StaffUser>();
    }
    const Json list = decode(*text);
    if (!list.is_array()) {
        JsonRead::throwTypeError(list, "array");
    }
    QList<StaffUser> staff;
    // One element that is not an object fails the whole read; no partial list is returned.
    for (const Json& element : list) {
        if (!element.is_object()) {
            JsonRead::throwTypeError(element, "object");
        }
        staff.append(StaffUser::fromJson(element));
    }
    co_return staff;
}

QCoro::Task<bool> LocalSettingsRepository::verifyStaffPin(qint64 staffId, QString pin, std::optional<qint64> tenantId)
{
    const QList<StaffUser> staff = co_await getCachedStaff();
    const auto member = std::find_if(staff.cbegin(), staff.cend(),
                                     [staffId](const StaffUser& candidate) { return candidate.id == staffId; });
    // An unknown id and a member without a hash both give false, before the tenant id is looked
    // up.
    if (member == staff.cend() || !hasPinHash(*member)) {
        co_return false;
    }
    const std::optional<qint64> tenant = co_await _tenantIdOr(tenantId);
    if (!tenant.has_value()) {
        co_return false;
    }
    co_return hashMatches(pinHash(pin, *tenant, staffId), member->pinHash);
}

QCoro::Task<std::optional<StaffUser>> LocalSettingsRepository::verifyManagerPin(QString pin,
                                                                                std::optional<qint64> tenantId)
{
    const QList<StaffUser> staff = co_await getCachedStaff();
    QList<StaffUser> candidates;
    std::copy_if(staff.cbegin(), staff.cend(), std::back_inserter(candidates),
                 [](const StaffUser& member) { return member.isManager() && hasPinHash(member); });
    const std::optional<qint64> tenant = co_await _tenantIdOr(tenantId);
    if (!tenant.has_value()) {
        co_return std::nullopt;
    }
    // The hash contains the staff id, so the same PIN hashes differently for each candidate and
    // has to be computed again every time round.
    for (const StaffUser& candidate : candidates) {
        if (hashMatches(pinHash(pin, *tenant, candidate.id), candidate.pinHash)) {
            co_return candidate;
        }
    }
    co_return std::nullopt;
}

double SettingsRows::taxRate(Db& database, const QString& paymentMethod)
{
    // Errors are caught inside the job, so another repository's job that calls this carries on
    // with a rate of 0 instead of failing.
    try {
        const auto text = readValue(database, taxKey);
        return text.has_value() ? taxRateOf(decode(*text), paymentMethod) : 0.0;
    } catch (const std::exception& error) {
        warnTaxUnreadable(error);
    }
    return 0.0;
}

QCoro::Task<double> LocalSettingsRepository::getCachedTaxRate(QString paymentMethod)
{
    if (!_database.exists()) {
        co_return 0.0;
    }
    auto job = [paymentMethod](Db& database) { return SettingsRows::taxRate(database, paymentMethod); };
    // SettingsRows::taxRate absorbs its own errors; this catch is for a failure to run the job at
    // all.
    try {
        co_return co_await _database.run(*this, std::move(job));
    } catch (const std::exception& error) {
        warnTaxUnreadable(error);
    }
    co_return 0.0;
}

QCoro::Task<std::optional<qint64>> LocalSettingsRepository::getCachedTenantId()
{
    if (!_database.exists()) {
        co_return std::nullopt;
    }
    auto job = [](Db& db) -> std::optional<qint64> {
        if (const auto stored = readValue(db, tenantIdKey)) {
            const Json value = decode(*stored);
            // A stored null ends the search with none, without falling back to the bootstrap row.
            return value.is_null() ? std::nullopt : std::optional<qint64>(JsonRead::toInt(value));
        }
        const auto bootstrap = readValue(db, bootstrapKey);
        if (!bootstrap.has_value()) {
            return std::nullopt;
        }
        // Here an undecodable bootstrap counts as no tenant id, while unparsable text in the
        // tenant id row above is thrown.
        try {
            return tenantIdOf(decode(*bootstrap));
        } catch (const Json::exception&) {
            return std::nullopt;
        }
    };
    co_return co_await _database.run(*this, std::move(job));
}

QCoro::Task<std::optional<qint64>> LocalSettingsRepository::_tenantIdOr(std::optional<qint64> tenantId)
{
    if (tenantId.has_value()) {
        co_return tenantId;
    }
    co_return co_await getCachedTenantId();
}

QCoro::Task<std::optional<QString>> LocalSettingsRepository::_readValue(QString key)
{
    // Nothing was ever cached where no database was ever made (as in each read
    // here): a fresh terminal on its pairing screen makes none by looking.
    if (!_database.exists()) {
        co_return std::nullopt;
    }
    auto job = [key = std::move(key)](Db& db) { return readValue(db, key); };
    co_return co_await _database.run(*this, std::move(job));
}
