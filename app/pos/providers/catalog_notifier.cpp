/*
 * Loads the menu in two stages and keeps it, with the grid's view settings, in one CatalogState.
 * reloadCatalog shows what readCache finds, replaces it with what fetchLive brings, and last hands
 * that same data to cacheLive. Each stage is awaited, so another load can start in between; the
 * number a load takes from _latestLoad tells it whether it may still write. State changes are made
 * on a copy of state() that is never held across an await, then published with setState, so a
 * category or search text chosen during a wait survives.
 */
#include "pos/providers/catalog_notifier.h"

#include "core/api/api_exception.h"
#include "core/state/provider_container.h"
#include "core/utils/detached_task.h"
#include "core/utils/json_read.h"
#include "engine/while_alive.h"
#include "pos/providers/repository_providers.h"
#include "pos/repositories/catalog_repository.h"
#include "pos/repositories/local_catalog_repository.h"

#include <QDebug>
#include <QSet>

#include <algorithm>
#include <exception>
#include <utility>

namespace {

const QString loadFailedText = QStringLiteral("Failed to load catalog. Tap to retry.");

// What the back end sent, sold-out marks laid over and sorted; or why not.
struct LiveCatalog {
    // Null means the fetch succeeded. When it is set, categories and menus may already be filled
    // but are unsorted and may lack sold-out marks, so check it before using the lists.
    std::exception_ptr failure;
    QList<CategoryModel> categories;
    QList<MenuItem> menus;
    QMap<qint64, QList<Json>> affinities;
    QList<Json> bestsellers;
};

// The sort is stable: records for which compareToPriority gives 0 keep the order they came in.
template <typename Record> void sortByPriority(QList<Record>& records)
{
    std::stable_sort(records.begin(), records.end(),
                     [](const Record& left, const Record& right) { return left.compareToPriority(right) < 0; });
}

// Entries that are not objects are skipped, so whoever reads the rows can rely on each being an
// object.
QList<Json> objectsOf(const Json& list)
{
    QList<Json> objects;
    for (const Json& entry : list) {
        if (entry.is_object()) {
            objects.append(entry);
        }
    }
    return objects;
}

// Keys that read as an integer and hold a list; everything else is dropped.
QMap<qint64, QList<Json>> affinitiesOf(const Json& document)
{
    // A missing or mistyped "affinities" member gives an empty map, not a failure. If key "12"
    // holds an object and the number 5, and key "abc" holds a list, the result has item 12 alone,
    // with one row.
    QMap<qint64, QList<Json>> affinities;
    const auto found = document.find("affinities");
    if (found == document.end() || !found->is_object()) {
        return affinities;
    }
    for (const auto& [key, rows] : found->items()) {
        const auto itemId = JsonRead::parseDecimalInteger(QString::fromStdString(key));
        if (itemId && rows.is_array()) {
            affinities.insert(*itemId, objectsOf(rows));
        }
    }
    return affinities;
}

QList<Json> bestsellersOf(const Json& document)
{
    const auto found = document.find("bestsellers");
    return found != document.end() && found->is_array() ? objectsOf(*found) : QList<Json>{};
}

// Rethrows the failure to tell its type: an ApiException supplies its own message, anything else
// the general retry text. The pointer must not be null, because rethrowing a null one is
// undefined.
QString failureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(std::move(failure));
    } catch (const ApiException& error) {
        return error.message();
    } catch (...) {
        return loadFailedText;
    }
}

// A failure of the cache only skips it.
QCoro::Task<std::optional<CatalogState>> readCache(LocalCatalogRepository& localCatalog)
{
    try {
        auto catalogRead = localCatalog.getCachedCatalog();
        const std::optional<CatalogResponse> catalog = co_await std::move(catalogRead);
        // A cache without items and categories counts as no cache, so it cannot replace a menu
        // already on screen with nothing.
        if (!catalog || (catalog->menus.isEmpty() && catalog->categories.isEmpty())) {
            co_return std::nullopt;
        }
        auto affinitiesRead = localCatalog.getCachedAffinities();
        const LocalCatalogRepository::CachedAffinities affinities = co_await std::move(affinitiesRead);
        // Serves only to carry the four catalogue fields. Its view settings keep their defaults,
        // and _showCached does not copy them.
        CatalogState cached;
        cached.categories = catalog->categories;
        cached.menus = catalog->menus;
        cached.affinities = affinities.affinities;
        cached.bestsellers = affinities.bestsellers;
        co_return cached;
    } catch (const std::exception& error) {
        qDebug().noquote() << QStringLiteral("🍽️ [CatalogNotifier]: cached catalogue skipped: %1")
                                  .arg(QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

// Both requests are sent before either is awaited. Sold-out marks are read
// after the answers, so a mark set meanwhile still applies.
QCoro::Task<LiveCatalog> fetchLive(CatalogRepository& catalogRepository, LocalCatalogRepository& localCatalog)
{
    QCoro::Task<CatalogResponse> catalogRequest = catalogRepository.getCatalog();
    QCoro::Task<Json> affinitiesRequest = catalogRepository.getAffinities();
    LiveCatalog live;
    std::exception_ptr failure;
    try {
        const CatalogResponse catalog = co_await std::move(catalogRequest);
        live.categories = catalog.categories;
        live.menus = catalog.menus;
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        // Kept rather than thrown, so that the second request, already under way, is still awaited
        // before the failure is reported.
        failure = std::current_exception();
    }
    const Json affinities = co_await std::move(affinitiesRequest);
    if (!failure) {
        try {
            auto soldOutRead = localCatalog.getLocal86ItemIds();
            const QSet<qint64> soldOut = co_await std::move(soldOutRead);
            // Marks only take items off sale. An item the back end sent as unavailable stays so
            // even when this terminal has no mark for it.
            for (MenuItem& item : live.menus) {
                if (soldOut.contains(item.id)) {
                    item = item.copyWith(false);
                }
            }
        } catch (const OwnerGone&) {
            throw;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // A failed read of the sold-out marks ends here too: a menu without them would offer items
    // this terminal has marked as sold out.
    if (failure) {
        live.failure = failure;
        co_return live;
    }
    live.affinities = affinitiesOf(affinities);
    live.bestsellers = bestsellersOf(affinities);
    sortByPriority(live.categories);
    sortByPriority(live.menus);
    co_return live;
}

// Takes the catalogue by value, so the coroutine owns its data while the write runs. A failed
// write is only logged, since the menu is already on screen by then.
QCoro::Task<> cacheLive(LocalCatalogRepository& localCatalog, LiveCatalog live)
{
    try {
        auto caching = localCatalog.cacheCatalog(live.affinities, live.bestsellers, live.categories, live.menus);
        co_await std::move(caching);
    } catch (const std::exception& error) {
        qDebug().noquote() << QStringLiteral("Warning: Failed to cache catalog to local SQLite: %1")
                                  .arg(QString::fromUtf8(error.what()));
    }
}

bool containsLowered(const QString& text, const QString& loweredQuery)
{
    return text.toLower().contains(loweredQuery);
}

} // namespace

QList<MenuItem> CatalogState::filteredMenus() const
{
    const QString query = searchQuery.trimmed().toLower();
    // Categories are matched once, ahead of the item loop. With the query "drin", a category named
    // Drinks puts its id here, and its items pass below even if their own texts lack the word.
    QSet<qint64> matchingCategories;
    if (!query.isEmpty()) {
        for (const CategoryModel& category : categories) {
            if (containsLowered(category.name, query)) {
                matchingCategories.insert(category.id);
            }
        }
    }
    QList<MenuItem> shown;
    for (const MenuItem& item : menus) {
        // The category and the search text both have to match; without a selected category, only
        // the search decides.
        if (selectedCategoryId && !item.categoryIds.contains(*selectedCategoryId)) {
            continue;
        }
        const bool matchesQuery = query.isEmpty() || containsLowered(item.name, query)
            || containsLowered(item.sku, query) || containsLowered(item.description, query)
            || std::any_of(item.categoryIds.cbegin(), item.categoryIds.cend(),
                           [&matchingCategories](qint64 id) { return matchingCategories.contains(id); });
        if (matchesQuery) {
            shown.append(item);
        }
    }
    // Needed because _showCached takes the cached menus in the order they were read; only live
    // ones are sorted on arrival.
    sortByPriority(shown);
    return shown;
}

CatalogNotifier::CatalogNotifier(CatalogRepository& catalog, LocalCatalogRepository& localCatalog, QObject* parent)
    : Notifier<CatalogState>(CatalogState{}, parent)
    , _catalog(catalog)
    , _localCatalog(localCatalog)
{
}

QCoro::Task<> CatalogNotifier::loadCatalog()
{
    try {
        co_await reloadCatalog();
    } catch (const OwnerGone&) {
        // OwnerGone passes through here and in fetchLive, so it is never logged or shown as a
        // failed load.
        throw;
    } catch (...) {
        qDebug().noquote() << QStringLiteral("🍽️ [CatalogNotifier]: live catalogue not loaded: %1")
                                  .arg(failureText(std::current_exception()));
    }
}

QCoro::Task<> CatalogNotifier::reloadCatalog()
{
    // If load 1 is waiting when load 2 starts, _latestLoad becomes 2, and load 1 returns at its
    // next check without touching the state. Its caller sees a normal return, even if fetchLive
    // recorded a failure.
    const quint64 load = ++_latestLoad;
    auto cacheRead = whileAlive(this, readCache(_localCatalog));
    const std::optional<CatalogState> cached = co_await std::move(cacheRead);
    if (load != _latestLoad) {
        co_return;
    }
    _showCached(cached);

    auto fetching = whileAlive(this, fetchLive(_catalog, _localCatalog));
    const LiveCatalog live = co_await std::move(fetching);
    if (load != _latestLoad) {
        co_return;
    }
    if (live.failure) {
        // The state is updated before the rethrow, so the grid leaves its loading state whatever
        // the caller does with the exception.
        _showFailure(failureText(live.failure));
        std::rethrow_exception(live.failure);
    }
    CatalogState next = state();
    next.isLoading = false;
    next.categories = live.categories;
    next.menus = live.menus;
    next.affinities = live.affinities;
    next.bestsellers = live.bestsellers;
    next.errorMessage.reset();
    setState(std::move(next));
    // Runs after setState, so a slow or failing local write does not delay the menu.
    auto caching = whileAlive(this, cacheLive(_localCatalog, live));
    co_await std::move(caching);
}

void CatalogNotifier::_showCached(const std::optional<CatalogState>& cached)
{
    CatalogState next = state();
    if (cached) {
        next.isLoading = false;
        next.categories = cached->categories;
        next.menus = cached->menus;
        next.affinities = cached->affinities;
        next.bestsellers = cached->bestsellers;
        next.errorMessage.reset();
    }
    // Checked after the cached fields are copied, because a cache may hold categories but no
    // items. In that case the categories appear while the loading flag goes back on. An error left
    // by an earlier attempt is cleared as well.
    if (next.menus.isEmpty()) {
        next.isLoading = true;
        next.errorMessage.reset();
    }
    setState(std::move(next));
}

void CatalogNotifier::_showFailure(const QString& message)
{
    CatalogState next = state();
    next.isLoading = false;
    if (next.menus.isEmpty()) {
        next.errorMessage = message;
    }
    setState(std::move(next));
}

// This method and the next two set the category and the recommended flag together, so at most one
// of them is in force. Passing no id has the same effect as clearCategoryFilter.
void CatalogNotifier::selectCategory(std::optional<qint64> categoryId)
{
    CatalogState next = state();
    next.selectedCategoryId = categoryId;
    next.isRecommendedSelected = false;
    setState(std::move(next));
}

void CatalogNotifier::selectRecommendedCategory()
{
    CatalogState next = state();
    next.selectedCategoryId.reset();
    next.isRecommendedSelected = true;
    setState(std::move(next));
}

void CatalogNotifier::clearCategoryFilter()
{
    CatalogState next = state();
    next.selectedCategoryId.reset();
    next.isRecommendedSelected = false;
    setState(std::move(next));
}

void CatalogNotifier::setSearchQuery(const QString& text)
{
    CatalogState next = state();
    next.searchQuery = text;
    setState(std::move(next));
}

QCoro::Task<> CatalogNotifier::toggle86(qint64 itemId)
{
    // Works on a copy, so an unknown id leaves without publishing anything.
    CatalogState next = state();
    const auto item = std::find_if(next.menus.begin(), next.menus.end(),
                                   [itemId](const MenuItem& menu) { return menu.id == itemId; });
    if (item == next.menus.end()) {
        co_return;
    }
    const bool isAvailable = !item->isAvailable;
    *item = item->copyWith(isAvailable);
    setState(std::move(next));
    // The flipped mark is already on screen at this point; an exception from the store goes to the
    // caller.
    auto storing = whileAlive(this, _localCatalog.updateItemAvailability(itemId, isAvailable));
    co_await std::move(storing);
}

const Provider<CatalogNotifier> catalogProvider{
    "catalogProvider", [](ProviderContainer& container) {
        auto notifier = std::make_unique<CatalogNotifier>(container.read(catalogRepositoryProvider),
                                                          container.read(localCatalogRepositoryProvider));
        // A QCoro task starts running when it is called, so the load is under way before the
        // container receives the notifier. Returning the unique_ptr does not move the object, so
        // the pointer the load holds stays valid.
        runDetached(notifier->loadCatalog(), QStringLiteral("CatalogNotifier"));
        return notifier;
    }};
