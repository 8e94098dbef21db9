#pragma once

#include "core/models/category_model.h"
#include "core/models/menu_item.h"
#include "core/models/upsell_recommendation.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

struct CatalogState;

// What the catalogue's item area shows, decided in this order.
enum class CatalogItemArea { loading, error, grid, noMatch, noRecommendations, empty };

// A tile's suggestion marks.
struct TileSuggestion {
    std::optional<QString> label; // "Top Pair" or "Popular"
    std::optional<QString> reason;

    bool operator==(const TileSuggestion&) const = default;
};

struct CatalogGridState {
    CatalogItemArea area = CatalogItemArea::empty;
    QList<MenuItem> visibleItems;
    QHash<qint64, UpsellRecommendation> suggestions; // by the suggested item's id
    std::optional<QString> errorMessage;
    QString noMatchMessage; // "No items matching "<query>""

    // The category bar's inputs.
    QList<CategoryModel> categories;
    QList<MenuItem> allItems;
    std::optional<qint64> selectedCategoryId;
    int recommendedCount = 0;
    bool isRecommendedView = false;

    // The recommended view's header.
    QString recommendedSubtitle;
    QString recommendedCountText; // "<n> items"

    TileSuggestion suggestionFor(qint64 itemId) const;

    bool operator==(const CatalogGridState&) const = default;
};

namespace CatalogGridModel {

inline constexpr double columnWidth = 185;
inline constexpr int tileSpacing = 12;
inline constexpr int cacheExtent = 600;

// The available width over 185, rounded down, held between 2 and 6.
int columnsFor(double width);
// Width to height of a tile.
double tileAspectRatio(int columns);

CatalogGridState stateFor(const CatalogState& catalog, const QList<UpsellRecommendation>& suggestions,
                          bool hasTicketLines);

// The suggested items whose name, SKU or description holds the trimmed query,
// ignoring case, in suggestion order; category names are not searched.
QList<MenuItem> recommendedItems(const QList<UpsellRecommendation>& suggestions, const QString& query);

QString outOfStockNotice(const MenuItem& item);

} // namespace CatalogGridModel
