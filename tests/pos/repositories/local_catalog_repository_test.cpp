/*
 * Tests how the catalog is stored in the local SQLite database and read back, above all which
 * items stay sold out across refreshes. Tests write through cacheCatalog and
 * updateItemAvailability, then check the result through the repository's reads, through raw SQL,
 * or both. Sold-out marks live in one JSON list in cached_settings under local_86_overrides, apart
 * from the is_available column, and a refresh applies that list to the rows it writes. The
 * damaged-list cases plant broken text there and check what reading and marking make of it.
 */
#include "pos/repositories/local_catalog_repository.h"

#include "core/storage/local_database_service.h"
#include "pos/repositories/param_case_name.h"
#include "support/await.h"
#include "support/qstring_printer.h"
#include "support/temp_app_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <limits>
#include <optional>

namespace {

// Price and SKU follow from the id, so item 12 costs 112.0 and has "SKU-12", and tests can expect
// column values without setting them.
MenuItem item(qint64 id, const QString& name, qint64 priority = 1, QList<qint64> categoryIds = {1},
              bool isAvailable = true)
{
    MenuItem menuItem;
    menuItem.id = id;
    menuItem.name = name;
    menuItem.price = 100.0 + static_cast<double>(id);
    menuItem.sku = QStringLiteral("SKU-%1").arg(id);
    menuItem.priority = priority;
    menuItem.categoryIds = std::move(categoryIds);
    menuItem.isAvailable = isAvailable;
    return menuItem;
}

CategoryModel category(qint64 id, const QString& name, qint64 priority)
{
    return CategoryModel{id, name, name.toLower(), priority};
}

QList<qint64> idsOf(const QList<MenuItem>& items)
{
    QList<qint64> ids;
    for (const MenuItem& menuItem : items) {
        ids.append(menuItem.id);
    }
    return ids;
}

class LocalCatalogRepositoryTest : public ::testing::Test {
protected:
    void cacheItems(QList<MenuItem> items, QList<CategoryModel> categories = {})
    {
        test::await(_catalog.cacheCatalog({}, {}, std::move(categories), std::move(items)));
    }

    void markAvailable(qint64 id, bool isAvailable) { test::await(_catalog.updateItemAvailability(id, isAvailable)); }

    QList<SqlRow> query(const QString& sql)
    {
        return test::await(_database.run(_database, [sql](Db& db) { return db.query(sql); }));
    }

    // Tells a missing list (nullopt) from an emptied one ("[]"), because the repository treats the
    // two differently. The text is returned as stored, so order and duplicates show.
    std::optional<QString> soldOutList()
    {
        const auto rows = query("SELECT value_json FROM cached_settings WHERE key = 'local_86_overrides'");
        return rows.isEmpty() ? std::nullopt : std::optional<QString>(rows.first().value("value_json").toString());
    }

    // Writes the settings row past the repository, so that damaged text can be put there.
    void storeSoldOutList(const QString& text)
    {
        test::await(_database.run(_database, [text](Db& db) {
            db.exec("INSERT OR REPLACE INTO cached_settings (key, value_json, updated_at) VALUES (?, ?, ?)",
                    {"local_86_overrides", text, "2025-03-09T10:00:00"});
        }));
    }

    int storedAvailability(qint64 id)
    {
        const auto rows = query(QStringLiteral("SELECT is_available FROM cached_catalog WHERE id = %1").arg(id));
        return rows.isEmpty() ? -1 : rows.first().value("is_available").toInt();
    }

    QList<MenuItem> cachedItems() { return test::await(_catalog.getCachedCatalog()).value_or(CatalogResponse{}).menus; }

    // Declaration order matters: members are built top down and destroyed bottom up, so the
    // catalog is destroyed before the database it was given, and the database before the folder.
    test::TempAppFolder _folder;
    LocalDatabaseService _database;
    LocalCatalogRepository _catalog{_database};
};

TEST_F(LocalCatalogRepositoryTest, FreshDatabaseHasNoCatalogNoAffinitiesAndNothingSoldOut)
{
    EXPECT_EQ(test::await(_catalog.getCachedCatalog()), std::nullopt);
    EXPECT_TRUE(test::await(_catalog.getLocal86ItemIds()).isEmpty());
    const auto affinities = test::await(_catalog.getCachedAffinities());
    EXPECT_TRUE(affinities.affinities.isEmpty());
    EXPECT_TRUE(affinities.bestsellers.isEmpty());
}

TEST_F(LocalCatalogRepositoryTest, CatalogIsStoredAsRowsAndReadBackInPriorityOrder)
{
    // Of the two categories just the first, 7, goes into category_id, while data_json has to carry
    // the whole item with its option. Item 30 below has no category and gets NULL.
    MenuItem karahi = item(12, "Karahi", 1, {7, 9});
    karahi.options = {
        MenuOption::fromJson(Json::parse(R"({"menu_option_id":201,"option_id":11,"option_name":"Size",)"
                                         R"("values":[{"option_value_id":1001,"name":"Half","price":0}]})"))};
    test::await(_catalog.cacheCatalog(
        {}, {}, {category(2, "BBQ", 2), category(1, "Karahi & Handi", 1), category(3, "breads", 2)},
        {item(30, "Banana Shake", 2, {}), item(31, "apple juice", 2, {}), karahi, item(40, "Zinger", 0, {3})}));

    const auto rows = query("SELECT id, category_id, name, sku, base_price, sort_order, is_available, data_json "
                            "FROM cached_catalog WHERE id = 12");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value("category_id").toLongLong(), 7);
    EXPECT_EQ(rows[0].value("name").toString(), "Karahi");
    EXPECT_EQ(rows[0].value("sku").toString(), "SKU-12");
    EXPECT_EQ(rows[0].value("base_price").toDouble(), 112.0);
    EXPECT_EQ(rows[0].value("sort_order").toLongLong(), 1);
    EXPECT_EQ(rows[0].value("is_available").toInt(), 1);
    EXPECT_EQ(rows[0].value("data_json").toString().toStdString(), karahi.toJson().dump());
    EXPECT_TRUE(query("SELECT category_id FROM cached_catalog WHERE id = 30").first().value("category_id").isNull());
    EXPECT_EQ(query("SELECT data_json FROM cached_categories WHERE id = 1").first().value("data_json").toString(),
              R"({"id":1,"name":"Karahi & Handi","slug":"karahi & handi","priority":1})");

    const auto cached = test::await(_catalog.getCachedCatalog());
    ASSERT_TRUE(cached.has_value());
    QStringList categoryNames;
    for (const CategoryModel& cachedCategory : cached->categories) {
        categoryNames.append(cachedCategory.name);
    }
    EXPECT_EQ(categoryNames, QStringList({"Karahi & Handi", "BBQ", "breads"}));
    // Lower-cased names decide between equal priorities, not SQLite's case-sensitive order.
    EXPECT_EQ(idsOf(cached->menus), QList<qint64>({40, 12, 31, 30}));
    EXPECT_EQ(cached->menus[1], karahi);
}

TEST_F(LocalCatalogRepositoryTest, SoldOutMarksAreKeptOnceInTheOrderSet)
{
    cacheItems({item(12, "Karahi"), item(13, "Naan"), item(14, "Tea")});

    // 13 is marked first, so the stored text shows the order of marking and not of ids. The
    // repeated mark of 12 must not add a second entry.
    markAvailable(13, false);
    markAvailable(12, false);
    markAvailable(12, false);

    EXPECT_EQ(storedAvailability(12), 0);
    EXPECT_EQ(soldOutList(), "[13,12]");
    EXPECT_EQ(test::await(_catalog.getLocal86ItemIds()), QSet<qint64>({12, 13}));

    markAvailable(12, true);

    EXPECT_EQ(storedAvailability(12), 1);
    EXPECT_EQ(soldOutList(), "[13]");

    // An item not cached yet is still remembered for the next refresh.
    markAvailable(99, false);
    EXPECT_EQ(soldOutList(), "[13,99]");
    cacheItems({item(99, "Lassi")});
    EXPECT_EQ(storedAvailability(99), 0);
}

TEST_F(LocalCatalogRepositoryTest, LiveCatalogCannotLiftALocalSoldOutMark)
{
    cacheItems({item(12, "Karahi"), item(13, "Naan")});
    markAvailable(12, false);

    // Both items arrive as available again. 12 is in the list and stays at 0, while 13 is not and
    // stays at 1.
    cacheItems({item(12, "Karahi"), item(13, "Naan")});

    EXPECT_EQ(storedAvailability(12), 0);
    const QList<MenuItem> items = cachedItems();
    ASSERT_EQ(items.size(), 2);
    EXPECT_FALSE(items[0].isAvailable);
    EXPECT_TRUE(items[1].isAvailable);
}

TEST_F(LocalCatalogRepositoryTest, BeforeAnyMarkItemsSentUnavailableCountAsSoldOut)
{
    // No mark has been made, so there is no list yet and the rows themselves say what is sold out.
    // Item 5 came in unavailable, and the second refresh cannot lift that although it sends the
    // item as available.
    cacheItems({item(5, "Water", 1, {1}, false), item(6, "Tea")});

    EXPECT_EQ(test::await(_catalog.getLocal86ItemIds()), QSet<qint64>({5}));
    cacheItems({item(5, "Water"), item(6, "Tea")});
    EXPECT_EQ(storedAvailability(5), 0);

    // Once the list exists it alone decides, even when empty.
    markAvailable(6, false);
    // Marking and unmarking item 6 creates the list and leaves it empty. Item 5 was not taken into
    // it, so it drops out of getLocal86ItemIds, although its column stays at 0 because no refresh
    // has rewritten the row.
    markAvailable(6, true);
    EXPECT_EQ(soldOutList(), "[]");
    EXPECT_EQ(storedAvailability(5), 0);
    EXPECT_TRUE(test::await(_catalog.getLocal86ItemIds()).isEmpty());
}

TEST_F(LocalCatalogRepositoryTest, RefreshKeepsWhatTheBackEndStoppedSending)
{
    const Json naanWithKarahi = {{"menu_id", 301}, {"co_orders", 42}};
    const Json karahiBestseller = {{"menu_id", 101}, {"order_count", 310}};
    test::await(_catalog.cacheCatalog({{101, {naanWithKarahi}}}, {karahiBestseller}, {category(1, "Karahi", 1)},
                                      {item(101, "Karahi"), item(102, "Handi")}));

    // The empty affinities and bestsellers leave the stored ones in place, and item 102 stays
    // although it is left out: a refresh does not take absence as deletion.
    test::await(_catalog.cacheCatalog({}, {}, {}, {item(101, "Chicken Karahi")}));

    const QList<MenuItem> items = cachedItems();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].name, "Chicken Karahi");
    EXPECT_EQ(items[1].id, 102);
    const auto affinities = test::await(_catalog.getCachedAffinities());
    ASSERT_EQ(affinities.affinities.size(), 1);
    EXPECT_EQ(affinities.affinities.value(101), QList<Json>{naanWithKarahi});
    EXPECT_EQ(affinities.bestsellers, QList<Json>{karahiBestseller});
}

TEST_F(LocalCatalogRepositoryTest, FailedRefreshStoresNothingOfIt)
{
    cacheItems({item(1, "Tea")});
    MenuItem broken = item(3, "Broken");
    // SQLite stores NaN as NULL, which the NOT NULL price refuses.
    broken.price = std::numeric_limits<double>::quiet_NaN();

    // The call also renames item 1 and brings a new item, a category and affinities. None of these
    // may remain once the broken item fails, or the cache would mix two catalogs.
    const Json row = {{"menu_id", 1}};
    EXPECT_ANY_THROW(test::await(_catalog.cacheCatalog({{2, {row}}}, {row}, {category(9, "Drinks", 1)},
                                                       {item(1, "Green Tea"), item(2, "Coffee"), broken})));

    const QList<MenuItem> items = cachedItems();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].name, "Tea");
    EXPECT_TRUE(query("SELECT * FROM cached_categories").isEmpty());
    EXPECT_TRUE(test::await(_catalog.getCachedAffinities()).affinities.isEmpty());
}

TEST_F(LocalCatalogRepositoryTest, UnreadableCacheFailsTheRead)
{
    cacheItems({item(1, "Tea")});
    // Two kinds of damage: cut-off text is not JSON and gives parse_error, while "{}" parses but
    // is an object where a list is expected and gives type_error. The read fails as a whole and
    // does not skip the bad row.
    test::await(_database.run(_database, [](Db& db) {
        db.exec("UPDATE cached_catalog SET data_json = ? WHERE id = 1", {"{\"id\":"});
        db.exec("INSERT INTO cached_affinities (item_id, affinities_json) VALUES (?, ?)", {5, "{}"});
    }));

    EXPECT_THROW(test::await(_catalog.getCachedCatalog()), Json::parse_error);
    EXPECT_THROW(test::await(_catalog.getCachedAffinities()), Json::type_error);
}

// One damaged text for the sold-out list and what two operations make of it: reading the ids while
// the text is still damaged, and marking an item, which rewrites it.
struct DamagedListCase {
    const char* name;
    QString stored;
    QString afterMarking9;   // the list once item 9 is marked sold out
    QSet<qint64> soldOutIds; // getLocal86ItemIds before marking
};

void PrintTo(const DamagedListCase& damaged, std::ostream* out)
{
    *out << damaged.name;
}

class DamagedSoldOutList : public LocalCatalogRepositoryTest, public ::testing::WithParamInterface<DamagedListCase> { };

TEST_P(DamagedSoldOutList, KeepsTheIdsReadBeforeTheFault)
{
    // Item 4 arrives unavailable, which makes it the answer when reading falls back to the rows.
    // It is cached before the damaged text is planted, so the refresh does not work from that
    // text.
    cacheItems({item(4, "Water", 1, {1}, false), item(9, "Tea")});
    storeSoldOutList(GetParam().stored);

    // Has to come before the marking, which replaces the damaged text with a sound list.
    EXPECT_EQ(test::await(_catalog.getLocal86ItemIds()), GetParam().soldOutIds);

    markAvailable(9, false);

    EXPECT_EQ(soldOutList(), GetParam().afterMarking9);
}

// Reading falls back to the rows when the list has a fault, while marking keeps the ids ahead of
// it. "[3, 4.7, 3]" counts as readable: the fraction is cut off and the repeat dropped, which
// leaves 3 and 4. In [3, "x", 5] the fault is the second entry, so reading gives item 4, and
// marking keeps 3, loses 5 and stores [3,9].
INSTANTIATE_TEST_SUITE_P(SoldOut, DamagedSoldOutList,
                         ::testing::Values(DamagedListCase{"numbers truncated", "[3, 4.7, 3]", "[3,4,9]", {3, 4}},
                                           DamagedListCase{"text inside", R"([3, "x", 5])", "[3,9]", {4}},
                                           DamagedListCase{"list inside", "[3, [5], 6]", "[3,9]", {4}},
                                           DamagedListCase{"cut off", "[3, 5", "[3,5,9]", {4}},
                                           DamagedListCase{"not a list", R"({"3":true})", "[9]", {4}},
                                           DamagedListCase{"not json", "sold out", "[9]", {4}}),
                         test::paramCaseName<DamagedListCase>);

} // namespace
