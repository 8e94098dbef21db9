/*
 * Checks the register's catalog grid in two layers. The CatalogGridModel tests build a
 * CatalogState by hand, pass it with a list of suggestions to static functions and compare what
 * comes back, so they need neither a container nor a clock. The CatalogGridSearch tests run a real
 * controller over the fixture's catalog notifier. Text goes into the controller, the test moves
 * the clock itself, and the applied query is read back from the notifier's state.
 */
#include "pos/presentation/screens/register/catalog_grid_controller.h"

#include "pos/providers/cart_notifier.h"
#include "pos/providers/catalog_notifier.h"
#include "pos/providers/register_fixture.h"
#include "pos/providers/upsell_recommendations_notifier.h"
#include "support/qstring_printer.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

namespace {

// Gives the item a single category. Its id must be one that catalogOf lists (10, 20 or 30), or a
// search by category name has nothing to match.
MenuItem itemOf(qint64 id, const char* name, const char* sku, const char* description, qint64 categoryId)
{
    MenuItem item;
    item.id = id;
    item.name = QString::fromUtf8(name);
    item.sku = QString::fromUtf8(sku);
    item.description = QString::fromUtf8(description);
    item.categoryIds = {categoryId};
    return item;
}

// The texts are chosen so that a query hits one field of one item: "brd-3" is only in the naan's
// SKU, "tandoor" only in its description, and "drinks" is in no item's own text, just in the name
// of category 20. Keep them distinct when changing them.
const MenuItem karahi = itemOf(1, "Chicken Karahi", "KAR-1", "Slow cooked", 10);
const MenuItem lassi = itemOf(2, "Sweet Lassi", "DRK-2", "Chilled yoghurt", 20);
const MenuItem naan = itemOf(3, "Garlic Naan", "BRD-3", "From the tandoor", 30);

CategoryModel categoryOf(qint64 id, const char* name)
{
    CategoryModel category;
    category.id = id;
    category.name = QString::fromUtf8(name);
    return category;
}

// The three categories are present even when no items are given, so a case with an empty list
// lacks items only.
CatalogState catalogOf(QList<MenuItem> items)
{
    CatalogState catalog;
    catalog.categories = {categoryOf(10, "Mains"), categoryOf(20, "Drinks"), categoryOf(30, "Breads")};
    catalog.menus = std::move(items);
    return catalog;
}

QStringList namesOf(const QList<MenuItem>& items)
{
    QStringList names;
    for (const MenuItem& item : items) {
        names << item.name;
    }
    return names;
}

} // namespace

TEST(CatalogGridModel, ColumnsFollowTheWidthBetweenTwoAndSix)
{
    const struct {
        double width;
        int columns;
        double ratio;
    } cases[] = {{100, 2, 0.74}, {400, 2, 0.74}, {555, 3, 0.79}, {1000, 5, 0.79}, {1200, 6, 0.79}, {1300, 6, 0.79}};
    for (const auto& testCase : cases) {
        const int columns = CatalogGridModel::columnsFor(testCase.width);
        EXPECT_EQ(columns, testCase.columns) << testCase.width;
        // The ratio is looked up from the column count, not from the width: two columns give 0.74,
        // three and more give 0.79.
        EXPECT_DOUBLE_EQ(CatalogGridModel::tileAspectRatio(columns), testCase.ratio) << testCase.width;
    }
}

// Items already shown stay shown while a reload runs or fails.
TEST(CatalogGridModel, TheItemAreaIsDecidedInOrder)
{
    struct Case {
        const char* name;
        bool isLoading;
        std::optional<QString> error;
        QList<MenuItem> items;
        bool isRecommended;
        QString query;
        CatalogItemArea area;
    };
    // The order matters where two answers would fit. With karahi on the menu, the recommended view
    // selected and "pizza" typed, there is neither a recommendation nor a match, and noMatch wins.
    // Without the query the same state gives noRecommendations.
    const Case cases[] = {
        {"loading with nothing", true, std::nullopt, {}, false, {}, CatalogItemArea::loading},
        {"loading with items", true, std::nullopt, {karahi}, false, {}, CatalogItemArea::grid},
        {"failed with nothing", false, QStringLiteral("Offline"), {}, false, {}, CatalogItemArea::error},
        {"failed with items", false, QStringLiteral("Offline"), {karahi}, false, {}, CatalogItemArea::grid},
        {"no match", false, std::nullopt, {karahi}, false, QStringLiteral(" pizza "), CatalogItemArea::noMatch},
        {"no match in the recommended view",
         false,
         std::nullopt,
         {karahi},
         true,
         QStringLiteral("pizza"),
         CatalogItemArea::noMatch},
        {"no recommendation", false, std::nullopt, {karahi}, true, {}, CatalogItemArea::noRecommendations},
        {"an empty menu", false, std::nullopt, {}, false, {}, CatalogItemArea::empty},
    };
    for (const Case& testCase : cases) {
        CatalogState catalog = catalogOf(testCase.items);
        catalog.isLoading = testCase.isLoading;
        catalog.errorMessage = testCase.error;
        catalog.isRecommendedSelected = testCase.isRecommended;
        catalog.searchQuery = testCase.query;
        // No suggestions are passed, so the recommended view has nothing to show and the query
        // alone separates its two cases.
        const CatalogGridState state = CatalogGridModel::stateFor(catalog, {}, false);
        EXPECT_EQ(state.area, testCase.area) << testCase.name;
    }
    CatalogState searched = catalogOf({karahi});
    // The message quotes the trimmed query, while the state holds it with its blanks.
    searched.searchQuery = QStringLiteral("  pizza ");
    EXPECT_EQ(CatalogGridModel::stateFor(searched, {}, false).noMatchMessage,
              QStringLiteral("No items matching \"pizza\""));
}

// The recommended view searches name, SKU and description only; the normal
// view also finds a category's items by the category's name.
TEST(CatalogGridModel, TheRecommendedViewFiltersSuggestionsByNameSkuAndDescription)
{
    // Karahi is on the menu but not suggested, so the empty query, which returns two names and not
    // three, shows that this view starts from the suggestions.
    const QList<UpsellRecommendation> suggestions{{lassi, 0.4, QStringLiteral("Often with karahi")},
                                                  {naan, 0, QStringLiteral("Bestseller")}};
    const struct {
        const char* query;
        QStringList recommended;
    } cases[] = {{"", {"Sweet Lassi", "Garlic Naan"}},
                 {"  LASSI ", {"Sweet Lassi"}},
                 {"brd-3", {"Garlic Naan"}},
                 {"tandoor", {"Garlic Naan"}},
                 {"drinks", {}}};
    for (const auto& testCase : cases) {
        CatalogState catalog = catalogOf({karahi, lassi, naan});
        catalog.isRecommendedSelected = true;
        catalog.searchQuery = QString::fromUtf8(testCase.query);
        const CatalogGridState state = CatalogGridModel::stateFor(catalog, suggestions, true);
        EXPECT_EQ(namesOf(state.visibleItems), testCase.recommended) << testCase.query;
    }
    // Same menu, suggestions and query as the last case above, but without the recommended view:
    // lassi is now found through category 20.
    CatalogState normal = catalogOf({karahi, lassi, naan});
    normal.searchQuery = QStringLiteral("drinks");
    EXPECT_EQ(namesOf(CatalogGridModel::stateFor(normal, suggestions, true).visibleItems), QStringList{"Sweet Lassi"});
}

TEST(CatalogGridModel, SuggestedTilesCarryTheirLabelAndReasonInEveryView)
{
    const QList<UpsellRecommendation> suggestions{{lassi, 0.4, QStringLiteral("Often with karahi")},
                                                  {naan, 0, QStringLiteral("Bestseller")}};
    // The recommended view is not selected here, yet the suggestions still reach the tiles. Lassi,
    // given with 0.4, is labelled "Top Pair" and naan, given with 0, "Popular"; the reasons pass
    // through unchanged.
    const CatalogGridState state = CatalogGridModel::stateFor(catalogOf({karahi, lassi, naan}), suggestions, false);

    EXPECT_EQ(state.suggestionFor(lassi.id),
              (TileSuggestion{QStringLiteral("Top Pair"), QStringLiteral("Often with karahi")}));
    EXPECT_EQ(state.suggestionFor(naan.id), (TileSuggestion{QStringLiteral("Popular"), QStringLiteral("Bestseller")}));
    // An item that was not suggested gets an empty TileSuggestion, so a caller may ask for any id
    // on the menu.
    EXPECT_EQ(state.suggestionFor(karahi.id), TileSuggestion{});
    EXPECT_EQ(state.recommendedCount, 2);
    EXPECT_EQ(state.recommendedSubtitle, QStringLiteral("Store bestsellers and guest favorites"));
}

// Members are built in the order declared and destroyed in reverse. The controller is given the
// cart and the suggestions, so it has to stay the last member.
class CatalogGridSearch : public test::RegisterFixture {
protected:
    // The first load ends before the test does: nothing of it outlives the
    // container.
    ~CatalogGridSearch() override
    {
        // This body runs before the members and the base are destroyed, so the catalog can still
        // be reached. Both conditions are needed: a catalog that is not loading may still have no
        // items.
        EXPECT_TRUE(test::waitUntil(&catalog(), &NotifierBase::changed, [this] {
            return !catalog().state().isLoading && !catalog().state().menus.isEmpty();
        }));
        // The rows are ignored; the call is there to have one more statement run after the load.
        rows(QStringLiteral("SELECT 1"));
    }

    CatalogNotifier& catalog() { return read(catalogProvider); }

    // Raised before it is returned, so the cart's callback never gets the same value twice; the
    // first one is 1741496700000001.
    qint64 _microseconds = 1741496700000000;
    // A ticket of the test's own: the application's follows the sign-in.
    CartNotifier _cart{_clock, [this] { return ++_microseconds; }};
    UpsellRecommendationsNotifier _suggestions{_cart, catalog()};
    CatalogGridController _grid{catalog(), _suggestions, _cart, _clock};
};

TEST_F(CatalogGridSearch, TheQueryAppliesOnce150MsAfterTheLastKeystroke)
{
    // Each keystroke restarts the wait. The three steps add up to 300 ms, twice the delay, and
    // still nothing is applied because no single pause reached 150 ms.
    for (const char* text : {"c", "ch", "chi"}) {
        _grid.searchTextChanged(QString::fromUtf8(text));
        _clock.advanceMs(100);
        EXPECT_EQ(catalog().state().searchQuery, QString()) << text;
    }
    // The loop already advanced 100 ms after "chi", so this makes 149, and the next single
    // millisecond completes the 150.
    _clock.advanceMs(49);
    EXPECT_EQ(catalog().state().searchQuery, QString());

    _clock.advanceMs(1);
    EXPECT_EQ(catalog().state().searchQuery, QStringLiteral("chi"));
}

TEST_F(CatalogGridSearch, ClearingAppliesTheEmptyQueryAtOnceAndDropsThePendingOne)
{
    _grid.searchTextChanged(QStringLiteral("naan"));
    // Lets "naan" be applied first, so that clearing has a query to remove as well as the waiting
    // "naa" to drop.
    _clock.advanceMs(150);
    _grid.searchTextChanged(QStringLiteral("naa"));

    _grid.clearSearch();
    EXPECT_EQ(catalog().state().searchQuery, QString());

    // Well past the 150 ms delay: a search that survived the clearing would have applied "naa" by
    // now.
    _clock.advanceMs(500);
    EXPECT_EQ(catalog().state().searchQuery, QString());
}

TEST_F(CatalogGridSearch, APendingSearchDiesWithTheGrid)
{
    {
        // A second controller on the same notifiers and clock, destroyed at the end of the block
        // while "tikka" still waits. The fixture's own controller gets no text in this test, so a
        // query appearing later could only come from this one.
        CatalogGridController closing{catalog(), _suggestions, _cart, _clock};
        closing.searchTextChanged(QStringLiteral("tikka"));
    }
    _clock.advanceMs(500);
    EXPECT_EQ(catalog().state().searchQuery, QString());
}
