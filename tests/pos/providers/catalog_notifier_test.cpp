/*
 * Checks the catalogue on two levels: the filtering and sorting of a menu held in memory, and the
 * loading that shows the cached menu first and replaces it with the live one. The loading tests
 * script the back end's replies and can hold one back to fix the order of events. Reading the
 * catalogue's provider already starts a load, so caches, replies and holds that should affect that
 * first load have to be set up before the read.
 */
#include "pos/providers/catalog_notifier.h"

#include "pos/providers/register_fixture.h"
#include "pos/providers/repository_providers.h"
#include "pos/repositories/local_catalog_repository.h"
#include "pos/repositories/param_case_name.h"
#include "support/await.h"
#include "support/qstring_printer.h"
#include "support/wait_until.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// Builds just the fields that filtering and sorting look at; the rest keep the defaults of
// `MenuItem`.
MenuItem item(qint64 id, const char* name, qint64 priority, QList<qint64> categoryIds, const char* sku = "",
              const char* description = "")
{
    MenuItem menu;
    menu.id = id;
    menu.name = QString::fromUtf8(name);
    menu.priority = priority;
    menu.categoryIds = std::move(categoryIds);
    menu.sku = QString::fromUtf8(sku);
    menu.description = QString::fromUtf8(description);
    return menu;
}

// Keeps the list's order, so comparing ids checks the sorting as well as the selection.
QList<qint64> idsOf(const QList<MenuItem>& menus)
{
    QList<qint64> ids;
    for (const MenuItem& menu : menus) {
        ids.append(menu.id);
    }
    return ids;
}

// The query is trimmed and matched without regard to case; a selected category then narrows the
// matches.
TEST(CatalogFilter, MatchesNameSkuDescriptionOrCategoryWithinTheSelectedCategory)
{
    CatalogState catalog;
    catalog.categories = {CategoryModel{1, QStringLiteral("Teas"), {}, 1},
                          CategoryModel{2, QStringLiteral("Food"), {}, 2}};
    // The first three items each meet "tea" by another route: 10 by name, 11 by SKU, 12 by the
    // name of its category. Items 14 to 16 are there for the sorting.
    catalog.menus = {
        item(10, "Green Tea", 2, {2}),
        item(11, "Samosa", 1, {2}, "TEA-01"),
        item(12, "Kashmiri Chai", 1, {1}),
        item(13, "Biryani", 1, {2}, "", "Served with raita"),
        item(14, "b", 2, {2}),
        item(15, "B", 1, {2}),
        item(16, "a", 1, {2}),
    };
    struct Case {
        const char* name;
        const char* query;
        std::optional<qint64> category;
        QList<qint64> expected;
    };
    // Priority 1 gives a, B, Biryani, Kashmiri Chai, Samosa, and priority 2 gives b, Green Tea,
    // hence 16, 15, 13, 12, 11, 14, 10. Sorting without lower-casing would put B before a. With
    // category 2 selected, "tea" loses item 12, which belongs to category 1.
    const Case cases[] = {
        {"everything, priority then lower-cased name", "", std::nullopt, {16, 15, 13, 12, 11, 14, 10}},
        {"spaces match everything", "   ", std::nullopt, {16, 15, 13, 12, 11, 14, 10}},
        {"name, SKU and category name", " TeA ", std::nullopt, {12, 11, 10}},
        {"description", "raita", std::nullopt, {13}},
        {"within the selected category only", "tea", 2, {11, 10}},
        {"a category alone", "", 1, {12}},
        {"no match", "pizza", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        catalog.searchQuery = QString::fromUtf8(c.query);
        catalog.selectedCategoryId = c.category;
        EXPECT_EQ(idsOf(catalog.filteredMenus()), c.expected) << c.name;
    }
}

class CatalogLoad : public test::RegisterFixture {
protected:
    // The seed menu in catalogue order: priority, then lower-cased name.
    const QList<qint64> seedMenu{101, 301, 401, 201, 202, 402, 102, 302, 403};

    // A minimal catalogue reply: the given items at one price in one category, so that loads can
    // be told apart by their ids.
    static Json catalogReply(const QList<std::pair<qint64, const char*>>& items)
    {
        Json menus = Json::array();
        for (const auto& [id, name] : items) {
            menus.push_back({{"id", id}, {"name", name}, {"price", 100.0}, {"category_ids", {1}}});
        }
        return {{"success", true}, {"data", {{"categories", {{{"id", 1}, {"name", "Menu"}}}}, {"menus", menus}}}};
    }

    // Must run before the catalogue's provider is read, or the first load would find no cache. Id
    // 900 is not in the seed menu, which tells cached content from live.
    void cacheMenu(const char* name)
    {
        test::await(
            read(localCatalogRepositoryProvider)
                .cacheCatalog({}, {}, {CategoryModel{1, QStringLiteral("Menu"), {}, 1}}, {item(900, name, 1, {1})}));
    }

    // The condition is tied to the notifier's change signal, so a test waits for a state and not
    // for a fixed time.
    static bool waitFor(CatalogNotifier& catalog, const std::function<bool(const CatalogState&)>& isDone)
    {
        return test::waitUntil(&catalog, &NotifierBase::changed, [&] { return isDone(catalog.state()); });
    }
};

TEST_F(CatalogLoad, ShowsTheCacheThenTheLiveMenuAskedForWithBothRequestsInFlight)
{
    cacheMenu("Cached Chai");
    // Both holds are placed before the provider is read, since that read sends the requests.
    const auto catalogHold = _backend.holdNext(QStringLiteral("GET"), QStringLiteral("/catalog"));
    const auto affinitiesHold = _backend.holdNext(QStringLiteral("GET"), QStringLiteral("/catalog/affinities"));

    CatalogNotifier& catalog = read(catalogProvider);

    ASSERT_TRUE(waitFor(catalog, [](const CatalogState& state) { return !state.menus.isEmpty(); }));
    EXPECT_EQ(idsOf(catalog.state().menus), QList<qint64>{900});
    // The cached menu counts as loaded: no loading mark is shown although the live reply is still
    // outstanding.
    EXPECT_FALSE(catalog.state().isLoading);
    EXPECT_EQ(catalog.state().errorMessage, std::nullopt);
    // Neither is answered yet, so both were sent before either was awaited.
    ASSERT_TRUE(
        test::waitUntil(catalogHold.get(), &test::ReplyHold::requestHeld, [&] { return catalogHold->isHolding(); }));
    ASSERT_TRUE(test::waitUntil(affinitiesHold.get(), &test::ReplyHold::requestHeld,
                                [&] { return affinitiesHold->isHolding(); }));

    catalogHold->release();
    affinitiesHold->release();
    ASSERT_TRUE(waitFor(catalog, [&](const CatalogState& state) { return idsOf(state.menus) == seedMenu; }));
    EXPECT_EQ(catalog.state().categories.size(), 4);
    EXPECT_TRUE(catalog.state().affinities.contains(101));
    EXPECT_EQ(catalog.state().bestsellers.size(), 3);
    EXPECT_EQ(catalog.state().errorMessage, std::nullopt);
    // The first load writes its cache after publishing; a later load's jobs
    // queue behind that write, so the folder outlives it.
    test::await(catalog.loadCatalog());
}

// The sold-out mark is kept locally: setting it sends no request, and it outlasts both a restart
// and a newly fetched menu. Toggling again lifts it just as durably.
TEST_F(CatalogLoad, SoldOutMarkStaysOnThisTerminalAcrossRestartsAndLiveLoads)
{
    CatalogNotifier& catalog = read(catalogProvider);
    test::await(catalog.loadCatalog());
    // Empties the log, so the check after the toggle sees nothing but requests caused by the
    // toggle.
    takeRequestLog();

    test::await(catalog.toggle86(101));

    // Item 101 comes first in the seed menu's order, so `first()` is the item just marked.
    EXPECT_FALSE(catalog.state().menus.first().isAvailable);
    EXPECT_THAT(takeRequestLog(), ::testing::IsEmpty());

    restart();
    // Read again after the restart, so the checks look at the restarted application's notifier and
    // not the earlier one.
    CatalogNotifier& restarted = read(catalogProvider);
    test::await(restarted.loadCatalog());
    // Proves that the menu was fetched live, so the mark was laid over fresh data and not just
    // read back with the cache.
    EXPECT_THAT(takeRequestLog(), ::testing::Contains(QStringLiteral("GET /catalog")));
    EXPECT_FALSE(restarted.state().menus.first().isAvailable);

    test::await(restarted.toggle86(101));
    restart();
    CatalogNotifier& again = read(catalogProvider);
    test::await(again.loadCatalog());
    EXPECT_TRUE(again.state().menus.first().isAvailable);
}

// When two loads overlap, the one started last wins, even if the earlier one is answered later.
TEST_F(CatalogLoad, OlderLoadAnsweredAfterANewerOneChangesNothing)
{
    CatalogNotifier& catalog = read(catalogProvider);
    // Finishes a plain load first, so the replies queued below go to the two loads under test.
    test::await(catalog.loadCatalog());

    _backend.queueReply(QStringLiteral("GET"), QStringLiteral("/catalog"),
                        {.body = catalogReply({{1, "Old Branch Karahi"}})});
    const auto older = _backend.holdNext(QStringLiteral("GET"), QStringLiteral("/catalog"));
    // Started but not awaited: its request must be held at the back end before the newer load
    // begins.
    QCoro::Task<> olderLoad = catalog.loadCatalog();
    ASSERT_TRUE(test::waitUntil(older.get(), &test::ReplyHold::requestHeld, [&] { return older->isHolding(); }));

    _backend.queueReply(QStringLiteral("GET"), QStringLiteral("/catalog"),
                        {.body = catalogReply({{2, "New Branch Biryani"}})});
    test::await(catalog.loadCatalog());
    const CatalogState newer = catalog.state();
    ASSERT_EQ(idsOf(newer.menus), QList<qint64>{2});

    older->release();
    // Waits until the late answer has been dealt with; comparing sooner would pass without testing
    // anything.
    test::await(std::move(olderLoad));

    EXPECT_EQ(catalog.state(), newer);
}

// One failing reply, with or without a cached menu beforehand, and the error expected; no value
// means that none is shown.
struct LoadFailure {
    const char* name;
    bool isCached;
    test::ScriptedReply reply;
    std::optional<QString> expectedError;
};

class CatalogLoadFailure : public CatalogLoad, public ::testing::WithParamInterface<LoadFailure> { };

// A failed load reports an error just when there is no menu to show; a cached one stays visible
// and the error is left out.
TEST_P(CatalogLoadFailure, ShowsAnErrorOnlyWhenNothingIsShown)
{
    const LoadFailure& failure = GetParam();
    if (failure.isCached) {
        cacheMenu("Cached Chai");
    }
    // Set before the provider is read, so the load started by the read fails in the same way as
    // the awaited one.
    _backend.setReply(QStringLiteral("GET"), QStringLiteral("/catalog"), failure.reply);
    CatalogNotifier& catalog = read(catalogProvider);

    test::await(catalog.loadCatalog());

    EXPECT_FALSE(catalog.state().isLoading);
    EXPECT_EQ(catalog.state().errorMessage, failure.expectedError);
    EXPECT_EQ(idsOf(catalog.state().menus), failure.isCached ? QList<qint64>{900} : QList<qint64>{});
}

// The back end's own message is preferred. A body that is valid JSON but a list instead of an
// object gives the general text, and a status of 500 over a cached menu gives none.
INSTANTIATE_TEST_SUITE_P(Replies, CatalogLoadFailure,
                         ::testing::Values(
                             LoadFailure{
                                 "back end message",
                                 false,
                                 {.status = 503,
                                  .body = {{"success", false}, {"code", "DOWN"}, {"message", "Menu is being updated"}}},
                                 QStringLiteral("Menu is being updated")},
                             LoadFailure{"unreadable catalogue",
                                         false,
                                         {.rawBody = QByteArray("[1, 2]")},
                                         QStringLiteral("Failed to load catalog. Tap to retry.")},
                             LoadFailure{"cached menu stays without error", true, {.status = 500}, std::nullopt}),
                         test::paramCaseName<LoadFailure>);

// Unusable entries are dropped one by one and do not fail the whole load.
TEST_F(CatalogLoad, KeepsAffinitiesOfIntegerKeysAndBestsellerMaps)
{
    // Of the affinities, the 7 under "12" is no map, "x" is no integer and "13" holds no list, so
    // one entry under 12 is left. Among the bestsellers, the text "402" is dropped.
    _backend.setReply(QStringLiteral("GET"), QStringLiteral("/catalog/affinities"), {.body = Json::parse(R"({"data": {
                          "affinities": {"12": [{"menu_id": 301}, 7], "x": [{"menu_id": 302}], "13": "none"},
                          "bestsellers": [{"menu_id": 101}, "402"]}})")});
    CatalogNotifier& catalog = read(catalogProvider);

    test::await(catalog.loadCatalog());

    EXPECT_EQ(catalog.state().affinities.keys(), QList<qint64>{12});
    EXPECT_EQ(catalog.state().affinities.value(12), (QList<Json>{Json{{"menu_id", 301}}}));
    EXPECT_EQ(catalog.state().bestsellers, (QList<Json>{Json{{"menu_id", 101}}}));
}

} // namespace
