#pragma once

#include "pos/presentation/screens/register/catalog_grid_controller.h"

#include <QWidget>

#include <functional>

class CatalogTileModel;
class CatalogTileView;
class CategoryBar;
class KestroAsyncButton;
class Clock;
class KestroTextField;
class MenuItemCard;
class MenuPictureCache;
class QLabel;
class QStackedWidget;
class ThemedLabel;

// The catalogue side of the register: the search field with "Custom Item",
// the category bar, the recommended view's header and the item area.
class CatalogGridView : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        // Opens the option picker for an item with option groups; the picker
        // adds the line itself when confirmed.
        std::function<void(QWidget* context, const MenuItem& item)> openPicker;
        std::function<void(QWidget* context)> openCustomItem;
    };

    CatalogGridView(CatalogGridController& controller, const Clock& clock, Actions actions, QWidget* parent = nullptr);
    ~CatalogGridView() override;

    CatalogTileView* tileView() const { return _tiles; }

private:
    QWidget* _buildSearchRow();
    QWidget* _buildRecommendedHeader();
    QWidget* _buildMessagePage(const QString& objectName, const QString& icon, ThemedLabel*& title, ThemedLabel*& hint,
                               KestroAsyncButton*& button);
    void _render(const CatalogGridState& state);
    void _onTileTapped(int row);

    CatalogGridController& _controller;
    const Clock& _clock;
    Actions _actions;
    MenuPictureCache* _pictures;
    CatalogTileModel* _model;
    MenuItemCard* _card;
    KestroTextField* _search;
    CategoryBar* _categories;
    QWidget* _recommendedHeader;
    ThemedLabel* _recommendedSubtitle;
    ThemedLabel* _recommendedCount;
    QStackedWidget* _area;
    CatalogTileView* _tiles;
    ThemedLabel* _errorTitle;
    ThemedLabel* _noMatchTitle;
    ThemedLabel* _noRecommendationsTitle;
    ThemedLabel* _emptyTitle;
};
