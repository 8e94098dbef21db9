/*
 * Lays out the register's catalogue and turns the controller's state into widgets. A change in the
 * controller calls _render, which hands the state to the category bar, the recommended header, the
 * tile model and the page stack. Input runs the other way: search text, chips, page buttons and
 * tile gestures call the controller, or the callbacks in Actions. The constructor must add the
 * pages in a fixed order and finish them before the first render, because _render picks a page by
 * index and writes to labels the page builder creates.
 */
#include "pos/presentation/screens/register/catalog_grid_view.h"

#include "core/controls/icon_view.h"
#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_icon_button.h"
#include "core/controls/kestro_spinner.h"
#include "core/controls/kestro_text_field.h"
#include "core/controls/themed_label.h"
#include "core/platform/haptic_feedback.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "pos/presentation/screens/register/catalog_tile_model.h"
#include "pos/presentation/screens/register/catalog_tile_view.h"
#include "pos/presentation/screens/register/category_bar.h"
#include "pos/presentation/screens/register/menu_item_card.h"
#include "pos/presentation/screens/register/menu_picture_cache.h"
#include "ui/snack_bar.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr std::chrono::milliseconds outOfStockNoticeTime{2000};

// Pages of the item area, in the order of CatalogItemArea.
int pageOf(CatalogItemArea area)
{
    // The cast relies on the enum counting from 0 in the order the constructor adds the pages:
    // loading 0, error 1, tiles 2, no match 3, no recommendations 4, empty 5. Moving one on one
    // side alone shows the wrong page.
    return static_cast<int>(area);
}

// Pairs each visible item with its suggestion and keeps the order, so row 3 of the model is
// visibleItems[3].
QList<CatalogTile> tilesOf(const CatalogGridState& state)
{
    QList<CatalogTile> tiles;
    tiles.reserve(state.visibleItems.size());
    for (const MenuItem& item : state.visibleItems) {
        tiles.append({item, state.suggestionFor(item.id)});
    }
    return tiles;
}

} // namespace

// The controller and the clock are kept by reference, so both must outlive this view. The header
// must declare _pictures before _card, which takes the cache in its constructor. The four title
// labels have no value until _buildMessagePage sets them.
CatalogGridView::CatalogGridView(CatalogGridController& controller, const Clock& clock, Actions actions,
                                 QWidget* parent)
    : QWidget(parent)
    , _controller(controller)
    , _clock(clock)
    , _actions(std::move(actions))
    , _pictures(new MenuPictureCache(this))
    , _model(new CatalogTileModel(this))
    , _card(new MenuItemCard(*_pictures, this))
    , _search(new KestroTextField(this))
    , _categories(new CategoryBar([this](std::optional<qint64> id) { _controller.selectCategory(id); },
                                  [this] { _controller.selectRecommended(); }, this))
    , _recommendedHeader(nullptr)
    , _recommendedSubtitle(nullptr)
    , _recommendedCount(nullptr)
    , _area(new QStackedWidget(this))
    , _tiles(new CatalogTileView(clock, this))
{
    setObjectName(QStringLiteral("catalogGrid"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(10);
    column->addWidget(_buildSearchRow());
    column->addWidget(_categories);
    column->addWidget(_buildRecommendedHeader());
    column->addWidget(_area, 1);

    auto* loading = new QWidget(_area);
    loading->setObjectName(QStringLiteral("catalogLoading"));
    auto* loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addWidget(new KestroSpinner(32, &KestroColorsExtension::accentStrong, loading), 0, Qt::AlignCenter);
    _area->addWidget(loading);

    KestroAsyncButton* retry = nullptr;
    ThemedLabel* ignoredHint = nullptr;
    _area->addWidget(_buildMessagePage(QStringLiteral("catalogError"), QStringLiteral("cloud_off"), _errorTitle,
                                       ignoredHint, retry));
    // A view takes ownership of neither its model nor its delegate, so both are children of this
    // widget. One card object serves as the delegate for every tile.
    _tiles->setModel(_model);
    _tiles->setItemDelegate(_card);
    _area->addWidget(_tiles);
    KestroAsyncButton* clearSearch = nullptr;
    ThemedLabel* noMatchHint = nullptr;
    _area->addWidget(_buildMessagePage(QStringLiteral("catalogNoMatch"), QStringLiteral("search_off"), _noMatchTitle,
                                       noMatchHint, clearSearch));
    KestroAsyncButton* browseAll = nullptr;
    ThemedLabel* noRecommendationsHint = nullptr;
    _area->addWidget(_buildMessagePage(QStringLiteral("catalogNoRecommendations"), QStringLiteral("auto_awesome"),
                                       _noRecommendationsTitle, noRecommendationsHint, browseAll));
    KestroAsyncButton* noButton = nullptr;
    ThemedLabel* emptyHint = nullptr;
    _area->addWidget(_buildMessagePage(QStringLiteral("catalogEmpty"), QStringLiteral("restaurant_menu"), _emptyTitle,
                                       emptyHint, noButton));

    retry->setText(QStringLiteral("Retry"));
    retry->setObjectName(QStringLiteral("catalogRetry"));
    // The pill runs only what it is given to run; it emits no click without it.
    retry->setOnTap([this] { _controller.retry(); });
    noMatchHint->setText(QStringLiteral("Check spelling or search by SKU, tag, or category name"));
    clearSearch->setText(QStringLiteral("Clear Search"));
    clearSearch->setObjectName(QStringLiteral("catalogClearSearch"));
    clearSearch->setOnTap([this] {
        const QSignalBlocker quiet(_search);
        _search->setText(QString());
        _controller.clearSearch();
    });
    _noRecommendationsTitle->setText(QStringLiteral("No recommendations available"));
    noRecommendationsHint->setText(QStringLiteral("Add items to your ticket to unlock intelligent companion pairings"));
    browseAll->setText(QStringLiteral("Browse All Items"));
    browseAll->setObjectName(QStringLiteral("catalogBrowseAll"));
    browseAll->setOnTap([this] { _controller.browseAll(); });
    _emptyTitle->setText(QStringLiteral("No menu items found"));
    // Every message page is built with a hint and a button; this one needs neither.
    emptyHint->hide();
    noButton->hide();

    // The tile view announces a size only when it differs from the last one, so this must be
    // connected before the first layout or the card would miss it.
    connect(_tiles, &CatalogTileView::tileSizeChanged, this, [this](QSize size) { _card->setTileSize(size); });
    connect(_tiles, &CatalogTileView::tileTapped, this, &CatalogGridView::_onTileTapped);
    // The row is turned into an item id at once, because rows can shift when the visible items
    // change.
    connect(_tiles, &CatalogTileView::tileLongPressed, this, [this](int row) {
        HapticFeedback::perform(HapticKind::mediumImpact);
        _controller.toggleSoldOut(_model->tileAt(row).item.id);
    });
    connect(_pictures, &MenuPictureCache::pictureReady, _model, &CatalogTileModel::pictureArrived);
    connect(&_controller, &NotifierBase::changed, this, [this] { _render(_controller.state()); });
    // The controller may hold a state already, and no change signal would announce it. This comes
    // last since it writes to the titles, the model and the stack.
    _render(_controller.state());
}

CatalogGridView::~CatalogGridView() = default;

QWidget* CatalogGridView::_buildSearchRow()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    _search->setObjectName(QStringLiteral("catalogSearch"));
    _search->setPlaceholder(QStringLiteral("Search items, SKU, or categories..."));
    _search->setPrefixIcon(AppIcons::icon(QStringLiteral("search")));
    auto* clearMark = new KestroIconButton(QStringLiteral("close"), QStringLiteral("Clear search"), _search);
    clearMark->setObjectName(QStringLiteral("catalogSearchClear"));
    clearMark->hide();
    _search->setSuffix(clearMark);
    // The clear mark shows only while there is text. Every edit goes to the controller, an emptied
    // field included.
    connect(_search, &KestroTextField::textChanged, this, [this, clearMark](const QString& text) {
        clearMark->setVisible(!text.isEmpty());
        _controller.searchTextChanged(text);
    });
    connect(clearMark, &QAbstractButton::clicked, this, [this, clearMark] {
        {
            // Unblocked, setText would emit textChanged and send the controller an empty search
            // text ahead of clearSearch. With the signal held back, the handler above can't hide
            // the mark, so it is hidden by hand below.
            const QSignalBlocker quiet(_search);
            _search->setText(QString());
        }
        clearMark->hide();
        _controller.clearSearch();
    });
    auto* custom = new KestroAsyncButton(QStringLiteral("Custom Item"), row);
    custom->setObjectName(QStringLiteral("catalogCustomItem"));
    custom->setIcon(AppIcons::icon(QStringLiteral("add")));
    custom->setVariant(KestroButtonVariant::outline);
    custom->setOnTap([this] {
        HapticFeedback::perform(HapticKind::lightImpact);
        if (_actions.openCustomItem) {
            _actions.openCustomItem(this);
        }
    });
    layout->addWidget(_search, 1);
    layout->addWidget(custom, 0, Qt::AlignBottom);
    return row;
}

// Builds the header once and keeps its subtitle and count labels, whose texts _render fills in.
QWidget* CatalogGridView::_buildRecommendedHeader()
{
    _recommendedHeader = new QWidget(this);
    _recommendedHeader->setObjectName(QStringLiteral("catalogRecommendedHeader"));
    auto* row = new QHBoxLayout(_recommendedHeader);
    row->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(new ThemedLabel(QStringLiteral("Smart Recommendations"), AppTypography::titleSmall(),
                                     &KestroColorsExtension::textPrimary, _recommendedHeader));
    _recommendedSubtitle = new ThemedLabel(QString(), AppTypography::bodySmall(), &KestroColorsExtension::textSecondary,
                                           _recommendedHeader);
    texts->addWidget(_recommendedSubtitle);
    row->addLayout(texts, 1);
    _recommendedCount = new ThemedLabel(QString(), AppTypography::labelMedium(), &KestroColorsExtension::accentStrong,
                                        _recommendedHeader);
    _recommendedCount->setObjectName(QStringLiteral("catalogRecommendedCount"));
    row->addWidget(_recommendedCount);
    return _recommendedHeader;
}

// Builds one centred page of icon, title, hint and outlined button, and hands the last three back
// through the reference parameters for the caller to fill or hide. The title's object name comes
// from the page's: catalogError gives catalogErrorTitle. The caller adds the page to the stack,
// which fixes its index.
QWidget* CatalogGridView::_buildMessagePage(const QString& objectName, const QString& icon, ThemedLabel*& title,
                                            ThemedLabel*& hint, KestroAsyncButton*& button)
{
    auto* page = new QWidget(_area);
    page->setObjectName(objectName);
    auto* column = new QVBoxLayout(page);
    column->setSpacing(10);
    column->addStretch();
    column->addWidget(new IconView(icon, 48, &KestroColorsExtension::textSecondary, page), 0, Qt::AlignHCenter);
    title = new ThemedLabel(QString(), AppTypography::titleSmall(), &KestroColorsExtension::textPrimary, page);
    title->setObjectName(objectName + QStringLiteral("Title"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    column->addWidget(title);
    hint = new ThemedLabel(QString(), AppTypography::bodySmall(), &KestroColorsExtension::textSecondary, page);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    column->addWidget(hint);
    auto* action = new KestroAsyncButton(QString(), page);
    action->setVariant(KestroButtonVariant::outline);
    button = action;
    column->addWidget(action, 0, Qt::AlignHCenter);
    column->addStretch();
    return page;
}

// Writes the whole state to the widgets each time, without asking what changed. The category bar
// drops input equal to the last, and the model announces only changed rows while the items keep
// their places.
void CatalogGridView::_render(const CatalogGridState& state)
{
    _categories->present(
        {state.categories, state.allItems, state.selectedCategoryId, state.recommendedCount, state.isRecommendedView});
    _recommendedHeader->setVisible(state.isRecommendedView);
    _recommendedSubtitle->setText(state.recommendedSubtitle);
    _recommendedCount->setText(state.recommendedCountText);
    _errorTitle->setText(state.errorMessage.value_or(QString()));
    _noMatchTitle->setText(state.noMatchMessage);
    _model->setTiles(tilesOf(state));
    // Switched last, when the tiles and message texts are already those of the new state.
    _area->setCurrentIndex(pageOf(state.area));
}

// Sends a tap one of three ways: a sold-out item gives a notice, one with modifiers goes to the
// picker, and the rest are added straight away. Availability is tested first, so a sold-out item
// with modifiers doesn't reach the picker.
void CatalogGridView::_onTileTapped(int row)
{
    // A copy, not a reference: tileAt points into the model's list, and a state change set off
    // below would render and replace that list while the item is still in use.
    const MenuItem item = _model->tileAt(row).item;
    if (!item.isAvailable) {
        HapticFeedback::perform(HapticKind::heavyImpact);
        SnackBar::showMessage(this, _clock, CatalogGridModel::outOfStockNotice(item), SnackBarKind::danger,
                              outOfStockNoticeTime);
        return;
    }
    HapticFeedback::perform(HapticKind::selectionClick);
    if (item.hasModifiers()) {
        if (_actions.openPicker) {
            _actions.openPicker(this, item);
        }
        // Returns even when no picker callback is set, so an item with modifiers is not added here
        // without its options being asked for.
        return;
    }
    _controller.addItem(item);
}
