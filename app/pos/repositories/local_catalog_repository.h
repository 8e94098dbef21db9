#pragma once

#include "core/models/catalog_response.h"
#include "core/models/category_model.h"
#include "core/models/menu_item.h"
#include "core/utils/json.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <optional>

class LocalDatabaseService;

// The last catalogue, affinities and bestsellers, kept so the register shows
// its menu at once and while offline; and this terminal's own sold-out marks,
// which never reach the back end. Rows are only inserted or replaced by key:
// what the back end stops sending stays cached.
//
// The sold-out set is the "local_86_overrides" list once a mark was set on
// this terminal, before that the cached items stored unavailable. An item in
// the set is stored unavailable whatever the back end says, and the column,
// not the copy inside the item's JSON, decides availability when read back.
class LocalCatalogRepository : public QObject {
public:
    struct CachedAffinities {
        QMap<qint64, QList<Json>> affinities; // item id -> its affinity rows
        QList<Json> bestsellers;
    };

    explicit LocalCatalogRepository(LocalDatabaseService& database);

    // Nothing when neither a category nor an item is cached. A stored text
    // that cannot be decoded or read fails the call.
    QCoro::Task<std::optional<CatalogResponse>> getCachedCatalog();
    QCoro::Task<CachedAffinities> getCachedAffinities();
    QCoro::Task<QSet<qint64>> getLocal86ItemIds();

    // One transaction; an empty affinities map or bestseller list leaves the
    // cached ones in place.
    QCoro::Task<> cacheCatalog(QMap<qint64, QList<Json>> affinities, QList<Json> bestsellers,
                               QList<CategoryModel> categories, QList<MenuItem> items);
    // Sets the item's mark and records it in the local sold-out list, in one
    // transaction.
    QCoro::Task<> updateItemAvailability(qint64 itemId, bool isAvailable);

private:
    LocalDatabaseService& _database;
};
