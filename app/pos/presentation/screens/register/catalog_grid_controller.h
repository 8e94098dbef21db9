#pragma once

#include "core/models/menu_item.h"
#include "core/models/selected_option.h"
#include "core/state/notifier.h"
#include "pos/presentation/screens/register/catalog_grid_model.h"

#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class CartNotifier;
class CatalogNotifier;
class Clock;
class ClockTimer;
class UpsellRecommendationsNotifier;

// The catalogue side of the register without a window: what the item area
// shows, the debounced search and what a tile or chip does.
class CatalogGridController : public Notifier<CatalogGridState> {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds searchDelay{150};

    // Every source must outlive the controller.
    CatalogGridController(CatalogNotifier& catalog, UpsellRecommendationsNotifier& suggestions, CartNotifier& cart,
                          const Clock& clock, QObject* parent = nullptr);
    ~CatalogGridController() override;

    // The query applies 150 ms after the last change of the text.
    void searchTextChanged(const QString& text);
    // The clear mark and "Clear Search": the empty query at once.
    void clearSearch();

    void selectCategory(std::optional<qint64> categoryId);
    void selectRecommended();
    void browseAll();
    void retry();

    // A tile or suggestion of an item without option groups.
    void addItem(const MenuItem& item);
    // The picker's confirmation.
    void addConfigured(const MenuItem& item, const QList<SelectedOption>& options, std::optional<QString> note,
                       qint64 quantity);
    void toggleSoldOut(qint64 itemId);

private:
    void _refresh();
    void _applyPendingQuery();

    CatalogNotifier& _catalog;
    UpsellRecommendationsNotifier& _suggestions;
    CartNotifier& _cart;
    std::unique_ptr<ClockTimer> _searchTimer;
    QString _pendingQuery;
};
