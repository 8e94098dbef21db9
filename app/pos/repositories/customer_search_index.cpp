#include "pos/repositories/customer_search_index.h"

#include <QStringList>

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace {

// The log of changed customers lives in the connection's temporary schema:
// the file's schema stays as it is, and a connection opened afresh starts
// without it, so the index knows to read the table again. The log keeps one
// row per changed customer; its sequence only grows, so "changed since" is a
// comparison. A REPLACE that removes another row holding the same client key
// fires no delete trigger, hence the trigger before an insert.
const QString logTable = QStringLiteral("customer_search_log");
const QString tokenTable = QStringLiteral("customer_search_token");
const QStringList triggers = {QStringLiteral("customer_search_inserted"), QStringLiteral("customer_search_replacing"),
                              QStringLiteral("customer_search_updated"), QStringLiteral("customer_search_deleted")};

const QString logPartsSql = QStringLiteral("SELECT count(*) AS parts FROM temp.sqlite_master\n"
                                           "WHERE name IN ('customer_search_log', 'customer_search_token',\n"
                                           "'customer_search_inserted', 'customer_search_replacing',\n"
                                           "'customer_search_updated', 'customer_search_deleted')");
const QStringList createLogSql = {
    QStringLiteral("CREATE TEMP TABLE customer_search_log\n"
                   "(seq INTEGER PRIMARY KEY AUTOINCREMENT, id INTEGER NOT NULL UNIQUE)"),
    QStringLiteral("CREATE TEMP TABLE customer_search_token (token INTEGER NOT NULL)"),
    QStringLiteral("INSERT INTO customer_search_token (token) VALUES (random())"),
    QStringLiteral("CREATE TEMP TRIGGER customer_search_inserted AFTER INSERT ON main.cached_customers BEGIN\n"
                   "DELETE FROM customer_search_log WHERE id = NEW.id;\n"
                   "INSERT INTO customer_search_log (id) VALUES (NEW.id);\n"
                   "END"),
    QStringLiteral("CREATE TEMP TRIGGER customer_search_replacing BEFORE INSERT ON main.cached_customers\n"
                   "WHEN NEW.client_uuid IS NOT NULL BEGIN\n"
                   "DELETE FROM customer_search_log\n"
                   "WHERE id IN (SELECT id FROM cached_customers WHERE client_uuid = NEW.client_uuid);\n"
                   "INSERT INTO customer_search_log (id)\n"
                   "SELECT id FROM cached_customers WHERE client_uuid = NEW.client_uuid;\n"
                   "END"),
    QStringLiteral("CREATE TEMP TRIGGER customer_search_updated AFTER UPDATE ON main.cached_customers BEGIN\n"
                   "DELETE FROM customer_search_log WHERE id IN (OLD.id, NEW.id);\n"
                   "INSERT INTO customer_search_log (id) SELECT OLD.id UNION SELECT NEW.id;\n"
                   "END"),
    QStringLiteral("CREATE TEMP TRIGGER customer_search_deleted AFTER DELETE ON main.cached_customers BEGIN\n"
                   "DELETE FROM customer_search_log WHERE id = OLD.id;\n"
                   "INSERT INTO customer_search_log (id) VALUES (OLD.id);\n"
                   "END"),
};
const QString tokenSql = QStringLiteral("SELECT token FROM temp.customer_search_token");
const QString lastChangeSql = QStringLiteral("SELECT ifnull(max(seq), 0) AS seq FROM temp.customer_search_log");
const QString changesSinceSql = QStringLiteral("SELECT id, seq FROM temp.customer_search_log WHERE seq > ?");
const QString dataVersionSql = QStringLiteral("PRAGMA data_version");

// Name, telephone and time as SQLite holds them (UTF-8), so that order and
// matching see the bytes SQL compares, in one value of three parts split by
// NUL bytes: one value to read, copy and fold is what makes reading 20,000
// rows quick. A row with a value of another type has none; one with a NUL
// inside a part shows more than two.
const QString entryColumns =
    QStringLiteral("SELECT id, current_balance,\n"
                   "CASE WHEN typeof(name) = 'text' AND typeof(phone) = 'text' AND typeof(updated_at) = 'text'\n"
                   "AND typeof(current_balance) IN ('real', 'integer')\n"
                   "THEN CAST(CAST(name AS BLOB) || x'00' || CAST(phone AS BLOB) || x'00' || CAST(updated_at AS BLOB)\n"
                   "AS BLOB) END AS searched\n"
                   "FROM cached_customers");
const QString allEntriesSql = entryColumns;
const QString changedEntriesSql =
    entryColumns + QStringLiteral("\nWHERE id IN (SELECT id FROM temp.customer_search_log WHERE seq > ?)");

// SQLite refuses longer LIKE patterns; the SQL search then fails as before.
constexpr qsizetype longestPattern = 50'000;

std::string_view bytesOf(const QByteArray& bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// LIKE ignores case for A to Z only.
QByteArray foldedAscii(QByteArray bytes)
{
    for (char& byte : bytes) {
        if (byte >= 'A' && byte <= 'Z') {
            byte = static_cast<char>(byte - 'A' + 'a');
        }
    }
    return bytes;
}

// A plain substring search gives LIKE's answer unless the text holds a
// wildcard, a character UTF-8 cannot carry, or a NUL (where SQLite's LIKE stops).
bool isPlainText(const QString& query)
{
    return !query.contains(u'%') && !query.contains(u'_') && !query.contains(QChar(u'\0')) && query.isValidUtf16()
        && query.toUtf8().size() + 2 <= longestPattern;
}

qint64 firstNumber(const QList<SqlRow>& rows, const QString& column)
{
    return rows.isEmpty() ? 0 : rows.first().value(column).toLongLong();
}

} // namespace

std::string_view CustomerSearchIndex::Entry::name() const
{
    return bytesOf(text).substr(0, static_cast<std::size_t>(nameEnd));
}

std::string_view CustomerSearchIndex::Entry::phone() const
{
    return bytesOf(text).substr(static_cast<std::size_t>(nameEnd + 1),
                                static_cast<std::size_t>(phoneEnd - nameEnd - 1));
}

std::string_view CustomerSearchIndex::Entry::updatedAt() const
{
    return bytesOf(text).substr(static_cast<std::size_t>(phoneEnd + 1));
}

std::string_view CustomerSearchIndex::Entry::foldedName() const
{
    return bytesOf(folded).substr(0, static_cast<std::size_t>(nameEnd));
}

std::string_view CustomerSearchIndex::Entry::foldedPhone() const
{
    return bytesOf(folded).substr(static_cast<std::size_t>(nameEnd + 1),
                                  static_cast<std::size_t>(phoneEnd - nameEnd - 1));
}

bool CustomerSearchIndex::_byDebt(const Entry* left, const Entry* right)
{
    if (left->balance != right->balance) {
        return left->balance > right->balance;
    }
    if (const int updated = left->updatedAt().compare(right->updatedAt()); updated != 0) {
        return updated > 0;
    }
    if (const int name = left->name().compare(right->name()); name != 0) {
        return name < 0;
    }
    return left->id < right->id;
}

bool CustomerSearchIndex::_byName(const Entry& left, const Entry& right)
{
    if (const int name = left.name().compare(right.name()); name != 0) {
        return name < 0;
    }
    if (const int phone = left.phone().compare(right.phone()); phone != 0) {
        return phone < 0;
    }
    return left.id < right.id;
}

std::optional<QList<qint64>> CustomerSearchIndex::matches(Db& database, const QString& query)
{
    if (!isPlainText(query) || !_catchUp(database)) {
        return std::nullopt;
    }
    const QByteArray needle = foldedAscii(query.toUtf8());
    const std::string_view wanted = bytesOf(needle);
    // The first matches in the order of the SQL search's scan are the ones it
    // keeps; among equal names it then lists them by id.
    std::vector<const Entry*> found;
    for (const Entry& entry : _entries) {
        if (entry.foldedName().find(wanted) != std::string_view::npos
            || entry.foldedPhone().find(wanted) != std::string_view::npos) {
            found.push_back(&entry);
            if (found.size() == limit) {
                break;
            }
        }
    }
    std::sort(found.begin(), found.end(), [](const Entry* left, const Entry* right) {
        const int name = left->name().compare(right->name());
        return name != 0 ? name < 0 : left->id < right->id;
    });
    QList<qint64> ids;
    ids.reserve(static_cast<qsizetype>(found.size()));
    for (const Entry* entry : found) {
        ids.append(entry->id);
    }
    return ids;
}

std::optional<QList<qint64>> CustomerSearchIndex::largestDebtors(Db& database)
{
    if (!_catchUp(database)) {
        return std::nullopt;
    }
    std::vector<const Entry*> all;
    all.reserve(_entries.size());
    for (const Entry& entry : _entries) {
        all.push_back(&entry);
    }
    const auto shown = all.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(limit, all.size()));
    std::partial_sort(all.begin(), shown, all.end(), _byDebt);
    QList<qint64> ids;
    for (auto entry = all.begin(); entry != shown; ++entry) {
        ids.append((*entry)->id);
    }
    return ids;
}

bool CustomerSearchIndex::_catchUp(Db& database)
{
    const qint64 dataVersion = firstNumber(database.query(dataVersionSql), QStringLiteral("data_version"));
    if (firstNumber(database.query(logPartsSql), QStringLiteral("parts")) != triggers.size() + 2) {
        // A part is missing (a connection opened afresh): start the log over.
        for (const QString& trigger : triggers) {
            database.exec(QStringLiteral("DROP TRIGGER IF EXISTS temp.%1").arg(trigger));
        }
        for (const QString& table : {logTable, tokenTable}) {
            database.exec(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(table));
        }
        for (const QString& statement : createLogSql) {
            database.exec(statement);
        }
    }
    const qint64 token = firstNumber(database.query(tokenSql), QStringLiteral("token"));
    // Another connection's commit is in no log of ours.
    if (!_isBuilt || token != _token || dataVersion != _dataVersion) {
        _rebuild(database, token, dataVersion);
    } else {
        _applyLoggedChanges(database);
    }
    return _unusualRows == 0;
}

void CustomerSearchIndex::_rebuild(Db& database, qint64 token, qint64 dataVersion)
{
    _isBuilt = false;
    _seenChange = firstNumber(database.query(lastChangeSql), QStringLiteral("seq"));
    _entries = _read(database, allEntriesSql);
    std::sort(_entries.begin(), _entries.end(), _byName);
    _unusualRows = std::count_if(_entries.cbegin(), _entries.cend(), [](const Entry& entry) { return !entry.isPlain; });
    _token = token;
    _dataVersion = dataVersion;
    _isBuilt = true;
}

void CustomerSearchIndex::_applyLoggedChanges(Db& database)
{
    const QList<SqlRow> changes = database.query(changesSinceSql, {_seenChange});
    if (changes.isEmpty()) {
        return;
    }
    std::unordered_set<qint64> changed;
    qint64 lastChange = _seenChange;
    for (const SqlRow& change : changes) {
        changed.insert(change.value(QStringLiteral("id")).toLongLong());
        lastChange = std::max(lastChange, change.value(QStringLiteral("seq")).toLongLong());
    }
    std::vector<Entry> fresh = _read(database, changedEntriesSql, {_seenChange});
    std::sort(fresh.begin(), fresh.end(), _byName);
    std::erase_if(_entries, [&changed](const Entry& entry) { return changed.contains(entry.id); });
    const auto middle = static_cast<std::ptrdiff_t>(_entries.size());
    std::move(fresh.begin(), fresh.end(), std::back_inserter(_entries));
    std::inplace_merge(_entries.begin(), _entries.begin() + middle, _entries.end(), _byName);
    _unusualRows = std::count_if(_entries.cbegin(), _entries.cend(), [](const Entry& entry) { return !entry.isPlain; });
    _seenChange = lastChange;
}

std::vector<CustomerSearchIndex::Entry> CustomerSearchIndex::_read(Db& database, const QString& sql,
                                                                   const QVariantList& values)
{
    const QList<SqlRow> rows = database.query(sql, values);
    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(rows.size()));
    for (const SqlRow& row : rows) {
        Entry entry;
        entry.id = row.value(QStringLiteral("id")).toLongLong();
        entry.balance = row.value(QStringLiteral("current_balance")).toDouble();
        const QVariant searched = row.value(QStringLiteral("searched"));
        entry.text = searched.toByteArray();
        entry.isPlain = !searched.isNull() && entry.text.count('\0') == 2;
        if (!entry.isPlain) {
            // Left to SQL; it sorts with empty parts.
            entry.text = QByteArray(2, '\0');
        }
        entry.folded = foldedAscii(entry.text);
        entry.nameEnd = entry.text.indexOf('\0');
        entry.phoneEnd = entry.text.indexOf('\0', entry.nameEnd + 1);
        entries.push_back(std::move(entry));
    }
    return entries;
}
