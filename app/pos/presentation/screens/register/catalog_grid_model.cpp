/*
 * Computes what the catalogue grid shows from the catalogue state, the suggestions and whether the
 * ticket has lines. stateFor first picks the visible items, then lets areaFor choose between them
 * and a loading, error or empty message, and finally fills in the category bar and header values.
 * The sizing helpers are independent of that state and work from a width or a column count.
 */
#include "pos/presentation/screens/register/catalog_grid_model.h"

#include "pos/providers/catalog_notifier.h"

#include <algorithm>
#include <cmath>

namespace {

// The order of the tests decides. A failed reload with 20 items held still shows the grid, and a
// search without hits in the recommended view reports noMatch, not noRecommendations.
CatalogItemArea areaFor(const CatalogState& catalog, const QList<MenuItem>& visible, const QString& query)
{
    // A catalogue that holds items keeps showing them while it loads or failed.
    if (catalog.isLoading && catalog.menus.isEmpty()) {
        return CatalogItemArea::loading;
    }
    if (catalog.errorMessage && catalog.menus.isEmpty()) {
        return CatalogItemArea::error;
    }
    if (!visible.isEmpty()) {
        return CatalogItemArea::grid;
    }
    if (!query.isEmpty()) {
        return CatalogItemArea::noMatch;
    }
    if (catalog.isRecommendedSelected) {
        return CatalogItemArea::noRecommendations;
    }
    return CatalogItemArea::empty;
}

} // namespace

// An item that is not suggested gets no marks. A positive attach rate reads "Top Pair", and a rate
// of 0 reads "Popular".
TileSuggestion CatalogGridState::suggestionFor(qint64 itemId) const
{
    const auto found = suggestions.constFind(itemId);
    if (found == suggestions.cend()) {
        return {};
    }
    return {found->attachRate > 0 ? QStringLiteral("Top Pair") : QStringLiteral("Popular"), found->reason};
}

namespace CatalogGridModel {

int columnsFor(double width)
{
    // A width of 800 gives 4.32 and so 4 columns; 300 gives 1 and is raised to 2, while 1300 gives
    // 7 and is held at 6.
    return std::clamp(static_cast<int>(std::floor(width / columnWidth)), 2, 6);
}

double tileAspectRatio(int columns)
{
    // The smaller ratio makes tiles taller: 185 wide is 250 high at two columns and about 234 at
    // three or more.
    return columns > 2 ? 0.79 : 0.74;
}

QList<MenuItem> recommendedItems(const QList<UpsellRecommendation>& suggestions, const QString& query)
{
    const QString needle = query.trimmed().toLower();
    QList<MenuItem> items;
    for (const UpsellRecommendation& suggestion : suggestions) {
        const MenuItem& item = suggestion.item;
        if (needle.isEmpty() || item.name.toLower().contains(needle) || item.sku.toLower().contains(needle)
            || item.description.toLower().contains(needle)) {
            items.append(item);
        }
    }
    return items;
}

CatalogGridState stateFor(const CatalogState& catalog, const QList<UpsellRecommendation>& suggestions,
                          bool hasTicketLines)
{
    const QString query = catalog.searchQuery.trimmed();
    CatalogGridState state;
    // The query is applied here for suggestions, whereas the other views rely on the catalogue's
    // own filter.
    state.visibleItems = catalog.isRecommendedSelected ? recommendedItems(suggestions, query) : catalog.filteredMenus();
    state.area = areaFor(catalog, state.visibleItems, query);
    for (const UpsellRecommendation& suggestion : suggestions) {
        // Inserting replaces an earlier entry, so if two suggestions share an item id the later
        // one supplies the marks.
        state.suggestions.insert(suggestion.item.id, suggestion);
    }
    state.errorMessage = catalog.errorMessage;
    state.noMatchMessage = QStringLiteral("No items matching \"%1\"").arg(query);
    state.categories = catalog.categories;
    state.allItems = catalog.menus;
    state.selectedCategoryId = catalog.selectedCategoryId;
    // Counts the suggestions before the search, unlike the header's count text, which follows the
    // visible items: 8 suggestions with 3 matches give 8 here and "3 items" there.
    state.recommendedCount = static_cast<int>(suggestions.size());
    state.isRecommendedView = catalog.isRecommendedSelected;
    state.recommendedSubtitle = hasTicketLines
        ? QStringLiteral("Top companion pairings frequently attached with your current ticket")
        : QStringLiteral("Store bestsellers and guest favorites");
    state.recommendedCountText = QStringLiteral("%1 items").arg(state.visibleItems.size());
    return state;
}

QString outOfStockNotice(const MenuItem& item)
{
    return item.name + QStringLiteral(" is currently out of stock. Long-press to toggle.");
}

} // namespace CatalogGridModel
