/*
 * Keeps the menu in database tables and reads it back as models. Each row holds a few plain
 * columns for sorting and filtering, with the whole record as JSON beside them; reading decodes
 * the JSON, takes availability from the column and sorts again by priority. A refresh first reads
 * the sold-out set, turns the models into bound values outside the database job, then writes them
 * in one transaction. The same set ties the refresh to updateItemAvailability, which changes an
 * item's column and the stored list together. The public methods pass their work as jobs to the
 * database service and await the result.
 */
#include "pos/repositories/local_catalog_repository.h"

#include "core/models/catalog_ordering.h"
#include "core/storage/local_database_service.h"
#include "core/utils/json_read.h"

#include <QDateTime>

#include <algorithm>
#include <vector>

namespace {

const QString bestsellersKey = QStringLiteral("bestsellers");
const QString soldOutKey = QStringLiteral("local_86_overrides");

const QString idColumn = QStringLiteral("id");
const QString dataColumn = QStringLiteral("data_json");
const QString availableColumn = QStringLiteral("is_available");
const QString itemIdColumn = QStringLiteral("item_id");
const QString affinitiesColumn = QStringLiteral("affinities_json");
const QString valueColumn = QStringLiteral("value_json");

// The SQL order still matters after sortByPriority: that sort is stable, so records it finds equal
// stay in the order given here.
const QString categoriesSql = QStringLiteral("SELECT data_json FROM cached_categories ORDER BY sort_order ASC, id ASC");
const QString itemsSql =
    QStringLiteral("SELECT is_available, data_json FROM cached_catalog ORDER BY sort_order ASC, name ASC, id ASC");
const QString affinitiesSql = QStringLiteral("SELECT item_id, affinities_json FROM cached_affinities");
const QString settingSql = QStringLiteral("SELECT value_json FROM cached_settings WHERE key = ?");
const QString soldOutItemsSql = QStringLiteral("SELECT id FROM cached_catalog WHERE is_available = 0");
// INSERT OR REPLACE removes the old row and inserts a new one, so a column added to the table but
// not named here would fall back to its default at each refresh.
const QString upsertCategorySql =
    QStringLiteral("INSERT OR REPLACE INTO cached_categories (id, name, sort_order, data_json) VALUES (?, ?, ?, ?)");
const QString upsertItemSql = QStringLiteral(
    "INSERT OR REPLACE INTO cached_catalog (id, category_id, name, sku, base_price, sort_order, is_available, "
    "data_json, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
const QString upsertAffinitiesSql =
    QStringLiteral("INSERT OR REPLACE INTO cached_affinities (item_id, affinities_json) VALUES (?, ?)");
const QString upsertSettingSql =
    QStringLiteral("INSERT OR REPLACE INTO cached_settings (key, value_json, updated_at) VALUES (?, ?, ?)");
// Touches the column alone. The JSON in the same row keeps its old availability, which is why
// readCachedCatalog overrides it, and an id that is not cached changes no row.
const QString updateAvailabilitySql = QStringLiteral("UPDATE cached_catalog SET is_available = ? WHERE id = ?");

// The statements of one catalogue refresh, as bound values.
struct CatalogRows {
    QList<QVariantList> categories;
    QList<QVariantList> items;
    QList<QVariantList> affinities;
    // Empty when the refresh brought no bestsellers; writeCatalogRows then leaves the stored
    // setting as it is.
    std::optional<QVariantList> bestsellers;
};

// Local wall-clock time with milliseconds; the text carries no UTC offset.
QString localTimestamp()
{
    return QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
}

QString encode(const Json& value)
{
    return QString::fromStdString(value.dump());
}

// Throws on malformed text. A NULL column becomes empty text, which is malformed JSON too, so it
// fails the read in the same way.
Json decode(const QVariant& text)
{
    const QByteArray bytes = text.toString().toUtf8();
    return Json::parse(bytes.cbegin(), bytes.cend());
}

// Strict on purpose of the caller's read: one element that is not an object fails the whole list
// instead of being dropped.
QList<Json> objectList(const Json& list)
{
    if (!list.is_array()) {
        JsonRead::throwTypeError(list, "array");
    }
    QList<Json> objects;
    objects.reserve(static_cast<qsizetype>(list.size()));
    for (const Json& element : list) {
        if (!element.is_object()) {
            JsonRead::throwTypeError(element, "object");
        }
        objects.append(element);
    }
    return objects;
}

// Starts from an explicit array so that an empty list is encoded as "[]" and not as null. The
// sold-out list relies on this: "[]" reads back as a valid list with no marks.
template <typename Element> Json listOf(const QList<Element>& elements)
{
    Json list = Json::array();
    for (const Element& element : elements) {
        list.push_back(element);
    }
    return list;
}

// No value means that the key has no row, which callers treat differently from a stored but empty
// list.
std::optional<QVariant> readSetting(Db& db, const QString& key)
{
    const QList<SqlRow> rows = db.query(settingSql, {key});
    if (rows.isEmpty()) {
        return std::nullopt;
    }
    return rows.first().value(valueColumn);
}

// The order of `compareToPriority`, stable, with each name lower-cased once
// rather than at every comparison: a large menu is sorted at every start.
template <typename Record> void sortByPriority(QList<Record>& records)
{
    // The index is the record's place before sorting. Sorting these small keys leaves the records
    // in place until the final order is known.
    struct Key {
        qint64 priority;
        QString name;
        qsizetype index;
    };
    std::vector<Key> keys;
    keys.reserve(static_cast<std::size_t>(records.size()));
    for (qsizetype index = 0; index < records.size(); ++index) {
        keys.push_back({records[index].priority, records[index].name.toLower(), index});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Key& left, const Key& right) {
        return CatalogOrdering::compare(left.priority, left.name, right.priority, right.name) < 0;
    });
    QList<Record> sorted;
    sorted.reserve(records.size());
    for (const Key& key : keys) {
        // Each index occurs once among the keys, so no record is moved from twice; the emptied
        // list is replaced right after the loop.
        sorted.append(std::move(records[key.index]));
    }
    records = std::move(sorted);
}

std::optional<CatalogResponse> readCachedCatalog(Db& db)
{
    const QList<SqlRow> categoryRows = db.query(categoriesSql);
    const QList<SqlRow> itemRows = db.query(itemsSql);
    // Either table alone is enough for a result: with items but no categories the catalogue comes
    // back with an empty category list.
    if (categoryRows.isEmpty() && itemRows.isEmpty()) {
        return std::nullopt;
    }
    CatalogResponse catalog;
    catalog.categories.reserve(categoryRows.size());
    for (const SqlRow& row : categoryRows) {
        catalog.categories.append(CategoryModel::fromJson(decode(row.value(dataColumn))));
    }
    sortByPriority(catalog.categories);
    catalog.menus.reserve(itemRows.size());
    for (const SqlRow& row : itemRows) {
        const MenuItem item = MenuItem::fromJson(decode(row.value(dataColumn)));
        // Any column value but 1 reads as unavailable, NULL included, since that converts to 0.
        catalog.menus.append(item.copyWith(row.value(availableColumn).toLongLong() == 1));
    }
    sortByPriority(catalog.menus);
    return catalog;
}

LocalCatalogRepository::CachedAffinities readCachedAffinities(Db& db)
{
    LocalCatalogRepository::CachedAffinities cached;
    for (const SqlRow& row : db.query(affinitiesSql)) {
        cached.affinities.insert(row.value(itemIdColumn).toLongLong(), objectList(decode(row.value(affinitiesColumn))));
    }
    // Without a stored setting the bestsellers stay an empty list, which is not an error.
    if (const auto bestsellers = readSetting(db, bestsellersKey)) {
        cached.bestsellers = objectList(decode(*bestsellers));
    }
    return cached;
}

// The stored list when it is wholly a list of numbers, else nothing.
std::optional<QSet<qint64>> numberSet(const QVariant& text)
{
    const QByteArray bytes = text.toString().toUtf8();
    // With exceptions turned off, malformed text gives a discarded value, which is not an array
    // and so takes the same way out as any other non-list.
    const Json list = Json::parse(bytes.cbegin(), bytes.cend(), nullptr, false);
    if (!list.is_array()) {
        return std::nullopt;
    }
    QSet<qint64> ids;
    for (const Json& element : list) {
        if (!element.is_number()) {
            return std::nullopt;
        }
        // A JSON number may still be refused as a whole number. That rejects the whole list, so
        // the caller gets all of the ids or none.
        try {
            ids.insert(JsonRead::toWholeNumber(element));
        } catch (const Json::exception&) {
            return std::nullopt;
        }
    }
    return ids;
}

// The stored list wins when it is readable as a whole: "[7,9]" gives 7 and 9, and "[]" gives an
// empty set without looking at the items. With no stored list, or one such as [7,"x"], the set is
// built from the items stored with is_available = 0.
QSet<qint64> readLocal86ItemIds(Db& db)
{
    if (const auto stored = readSetting(db, soldOutKey)) {
        if (auto ids = numberSet(*stored)) {
            return *ids;
        }
    }
    QSet<qint64> ids;
    for (const SqlRow& row : db.query(soldOutItemsSql)) {
        ids.insert(row.value(idColumn).toLongLong());
    }
    return ids;
}

// The ids of the stored sold-out list, in order and without repeats, up to the
// first element that is not a number; none when the text is not a JSON list.
QList<qint64> markedIdsBeforeFault(const QString& text)
{
    enum class Scan { beforeList, inList, stopped };
    Scan scan = Scan::beforeList;
    QList<qint64> ids;
    // Called by the parser as it meets each piece, so ids read before a syntax error are kept. The
    // outer array opens at depth 0 and its elements are values at depth 1; a nested list or
    // object, or the closing bracket, ends the collecting. For [4,4,7,"x",9] the result is 4 and
    // 7: the repeat is skipped, and 9 comes after the stop.
    const auto collect = [&scan, &ids](int depth, Json::parse_event_t event, Json& parsed) {
        if (scan == Scan::beforeList) {
            scan = depth == 0 && event == Json::parse_event_t::array_start ? Scan::inList : Scan::stopped;
        } else if (scan == Scan::inList) {
            if (depth != 1 || event != Json::parse_event_t::value || !parsed.is_number()) {
                scan = Scan::stopped;
                // True tells the parser to keep the element and go on; once stopped, later events
                // pass through without effect.
                return true;
            }
            try {
                const qint64 id = JsonRead::toWholeNumber(parsed);
                if (!ids.contains(id)) {
                    ids.append(id);
                }
            } catch (const Json::exception&) {
                scan = Scan::stopped;
            }
        }
        return true;
    };
    const QByteArray bytes = text.toUtf8();
    // The parsed value is not needed, the callback has done the work. The last argument keeps
    // broken or empty text from throwing, so an absent setting gives an empty list.
    [[maybe_unused]] const Json ignored = Json::parse(bytes.cbegin(), bytes.cend(), collect, false);
    return ids;
}

// All tables are written in one transaction, so items, affinities and bestsellers of a refresh are
// committed together.
void writeCatalogRows(Db& db, const CatalogRows& rows)
{
    const auto execEach = [&db](const QString& sql, const QList<QVariantList>& batch) {
        for (const QVariantList& values : batch) {
            db.exec(sql, values);
        }
    };
    db.transaction([&] {
        execEach(upsertCategorySql, rows.categories);
        execEach(upsertItemSql, rows.items);
        execEach(upsertAffinitiesSql, rows.affinities);
        if (rows.bestsellers.has_value()) {
            db.exec(upsertSettingSql, *rows.bestsellers);
        }
    });
}

// Works on its arguments alone, without the database. The order of values in each row must match
// the placeholders of the upsert statement it is meant for.
CatalogRows catalogRows(const QMap<qint64, QList<Json>>& affinities, const QList<Json>& bestsellers,
                        const QList<CategoryModel>& categories, const QList<MenuItem>& items,
                        const QSet<qint64>& soldOut, const QString& timestamp)
{
    CatalogRows rows;
    for (const CategoryModel& category : categories) {
        rows.categories.append({category.id, category.name, category.priority, encode(category.toJson())});
    }
    for (const MenuItem& item : items) {
        // An item is available only if the back end says so and it is not marked here. With 7 in
        // the set, item 7 is stored as 0 even when it arrives as available.
        const bool isAvailable = !soldOut.contains(item.id) && item.isAvailable;
        // The column has room for one category, so the first is taken; an item without categories
        // stores NULL.
        const QVariant categoryId = item.categoryIds.isEmpty() ? QVariant() : QVariant(item.categoryIds.first());
        // The JSON copy gets the same availability as the column, so the two agree at the time of
        // writing.
        rows.items.append({item.id, categoryId, item.name, item.sku, item.price, item.priority, isAvailable ? 1 : 0,
                           encode(item.copyWith(isAvailable).toJson()), timestamp});
    }
    for (auto entry = affinities.cbegin(); entry != affinities.cend(); ++entry) {
        rows.affinities.append({entry.key(), encode(listOf(entry.value()))});
    }
    if (!bestsellers.isEmpty()) {
        rows.bestsellers = QVariantList{bestsellersKey, encode(listOf(bestsellers)), timestamp};
    }
    return rows;
}

} // namespace

LocalCatalogRepository::LocalCatalogRepository(LocalDatabaseService& database)
    : _database(database)
{
}

QCoro::Task<std::optional<CatalogResponse>> LocalCatalogRepository::getCachedCatalog()
{
    co_return co_await _database.run(*this, readCachedCatalog);
}

QCoro::Task<LocalCatalogRepository::CachedAffinities> LocalCatalogRepository::getCachedAffinities()
{
    co_return co_await _database.run(*this, readCachedAffinities);
}

QCoro::Task<QSet<qint64>> LocalCatalogRepository::getLocal86ItemIds()
{
    co_return co_await _database.run(*this, readLocal86ItemIds);
}

// The lists are taken by value because the coroutine suspends before it uses them; references
// could outlive the caller's objects. One timestamp serves all rows of the refresh.
QCoro::Task<> LocalCatalogRepository::cacheCatalog(QMap<qint64, QList<Json>> affinities, QList<Json> bestsellers,
                                                   QList<CategoryModel> categories, QList<MenuItem> items)
{
    const QString timestamp = localTimestamp();
    // Read before the transaction: a mark set meanwhile stays in the list and
    // is applied again by the next refresh.
    const QSet<qint64> soldOut = co_await getLocal86ItemIds();
    // The rows are built here, while the capture is initialised, so the database job has only
    // statements to run and owns everything it needs.
    auto job = [rows = catalogRows(affinities, bestsellers, categories, items, soldOut, timestamp)](Db& db) {
        writeCatalogRows(db, rows);
    };
    co_await _database.run(*this, std::move(job));
}

// Reading the list, changing it and writing it back happen inside one transaction, together with
// the item's column. With [4,7] stored, making 7 available leaves [4], and marking 9 sold out
// gives [4,7,9].
QCoro::Task<> LocalCatalogRepository::updateItemAvailability(qint64 itemId, bool isAvailable)
{
    auto job = [itemId, isAvailable, timestamp = localTimestamp()](Db& db) {
        db.transaction([&] {
            db.exec(updateAvailabilitySql, {isAvailable ? 1 : 0, itemId});
            const auto stored = readSetting(db, soldOutKey);
            QList<qint64> marked = markedIdsBeforeFault(stored.has_value() ? stored->toString() : QString());
            if (isAvailable) {
                // Removing an id that is not in the list changes nothing, so setting the same
                // availability twice is harmless.
                marked.removeAll(itemId);
            } else if (!marked.contains(itemId)) {
                marked.append(itemId);
            }
            // Written even when the list ends up empty: "[]" still counts as a stored list, so
            // readLocal86ItemIds no longer falls back to the items' column.
            db.exec(upsertSettingSql, {soldOutKey, encode(listOf(marked)), timestamp});
        });
    };
    co_await _database.run(*this, std::move(job));
}
