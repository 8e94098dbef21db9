/*
 * Joins the catalogue, the suggestions and the cart into one grid state, and forwards what the
 * cashier does to the catalogue or the cart. Actions do not edit the grid state themselves: a
 * source announces its change, and _refresh then rebuilds the state. Typed search text takes a
 * detour through a timer before it reaches the catalogue.
 */
#include "pos/presentation/screens/register/catalog_grid_controller.h"

#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/catalog_notifier.h"
#include "pos/providers/upsell_recommendations_notifier.h"

CatalogGridController::CatalogGridController(CatalogNotifier& catalog, UpsellRecommendationsNotifier& suggestions,
                                             CartNotifier& cart, const Clock& clock, QObject* parent)
    : Notifier<CatalogGridState>({}, parent)
    , _catalog(catalog)
    , _suggestions(suggestions)
    , _cart(cart)
    , _searchTimer(clock.makeTimer(searchDelay, TimerKind::singleShot))
{
    connect(_searchTimer.get(), &ClockTimer::timeout, this, &CatalogGridController::_applyPendingQuery);
    connect(&_catalog, &NotifierBase::changed, this, &CatalogGridController::_refresh);
    connect(&_suggestions, &NotifierBase::changed, this, &CatalogGridController::_refresh);
    connect(&_cart, &NotifierBase::changed, this, &CatalogGridController::_refresh);
    // Builds the first state at once, since the sources may stay silent until something changes.
    _refresh();
}

// The pending search dies with the grid: the timer is ours.
CatalogGridController::~CatalogGridController() = default;

void CatalogGridController::searchTextChanged(const QString& text)
{
    _pendingQuery = text;
    // Restarts the wait on every change: texts arriving at 0 and 100 ms lead to one query, at 250
    // ms, holding the second text.
    _searchTimer->start();
}

void CatalogGridController::clearSearch()
{
    // Ends the wait first, so no late timeout sends another query after the empty one.
    _searchTimer->stop();
    _pendingQuery.clear();
    _catalog.setSearchQuery(QString());
}

void CatalogGridController::selectCategory(std::optional<qint64> categoryId)
{
    _catalog.selectCategory(categoryId);
}

void CatalogGridController::selectRecommended()
{
    _catalog.selectRecommendedCategory();
}

void CatalogGridController::browseAll()
{
    _catalog.clearCategoryFilter();
}

void CatalogGridController::retry()
{
    // Not awaited here; what the load changes in the catalogue comes back through its changed
    // signal.
    runDetached(_catalog.loadCatalog(), QStringLiteral("CatalogGridController"));
}

void CatalogGridController::addItem(const MenuItem& item)
{
    _cart.addItem(item);
}

void CatalogGridController::addConfigured(const MenuItem& item, const QList<SelectedOption>& options,
                                          std::optional<QString> note, qint64 quantity)
{
    _cart.addItem(item, options, std::move(note), quantity);
}

void CatalogGridController::toggleSoldOut(qint64 itemId)
{
    runDetached(_catalog.toggle86(itemId), QStringLiteral("CatalogGridController"));
}

void CatalogGridController::_refresh()
{
    // The cart contributes no more than whether it has lines, which picks the wording of the
    // recommended header.
    setState(CatalogGridModel::stateFor(_catalog.state(), _suggestions.state(), _cart.state().isNotEmpty()));
}

void CatalogGridController::_applyPendingQuery()
{
    _catalog.setSearchQuery(_pendingQuery);
}
