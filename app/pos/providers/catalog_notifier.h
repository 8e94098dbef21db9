#pragma once

#include "core/models/category_model.h"
#include "core/models/menu_item.h"
#include "core/state/notifier.h"
#include "core/state/provider.h"
#include "core/utils/json.h"

#include <QList>
#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class CatalogRepository;
class LocalCatalogRepository;

// The menu the register sells from, with the catalogue grid's view settings
// and the companions and bestsellers behind the upsell suggestions.
struct CatalogState {
    bool isLoading = false; // a load runs and nothing is shown yet
    QList<CategoryModel> categories;
    QList<MenuItem> menus; // every item, sold-out ones included
    std::optional<qint64> selectedCategoryId;
    bool isRecommendedSelected = false;
    QString searchQuery; // as typed; trimmed when filtering
    std::optional<QString> errorMessage;
    QMap<qint64, QList<Json>> affinities; // item id -> its companions' rows, as the back end sent them
    QList<Json> bestsellers;

    // The items the grid shows for the selected category and the search text
    // (matched against name, SKU, description and category names), in
    // catalogue order. The recommended view is not applied here.
    QList<MenuItem> filteredMenus() const;

    bool operator==(const CatalogState&) const = default;
};

// Shows the cached catalogue at once, then the back end's, with this
// terminal's sold-out marks laid over it, and caches what it showed. Loads
// may overlap (a station switch reloads while the first load still waits):
// an answer applies only while no later load has started, so an older
// station's menu never returns over a newer one.
class CatalogNotifier : public Notifier<CatalogState> {
public:
    // Both repositories must outlive the notifier.
    CatalogNotifier(CatalogRepository& catalog, LocalCatalogRepository& localCatalog, QObject* parent = nullptr);

    // Never fails: failures end up in the state.
    QCoro::Task<> loadCatalog();
    // As loadCatalog, and a failed read from the back end, once in the state,
    // passes to the caller; the cached catalogue stays in use.
    QCoro::Task<> reloadCatalog();

    void selectCategory(std::optional<qint64> categoryId);
    void selectRecommendedCategory();
    void clearCategoryFilter();
    void setSearchQuery(const QString& text);

    // Flips the item's sold-out mark here and in the local store; never on
    // the back end. Completes once the store holds it.
    QCoro::Task<> toggle86(qint64 itemId);

private:
    // The cached catalogue when there is one, and the loading flag while
    // nothing is shown.
    void _showCached(const std::optional<CatalogState>& cached);
    // An error only where nothing is shown; a cached menu stays without one.
    void _showFailure(const QString& message);

    CatalogRepository& _catalog;
    LocalCatalogRepository& _localCatalog;
    quint64 _latestLoad = 0; // number of the load that last started
};

// The one catalogue; built on first read, which starts its first load.
extern const Provider<CatalogNotifier> catalogProvider;
