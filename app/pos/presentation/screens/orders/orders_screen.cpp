/*
 * Builds the orders page once and from then on only updates its widgets from the orders state. The
 * controls call the state holder, whose changed signal leads back to _render, and _render writes
 * the varying texts, selections and visibilities. Typed search text first waits on a timer. A
 * tapped row asks the holder to select the order, after which the wide form shows the detail in
 * its side panel and the narrow form opens a second panel in a sheet. _render expects its widgets
 * to exist, so the constructor calls it after the build methods.
 */
#include "pos/presentation/screens/orders/orders_screen.h"

#include "core/controls/icon_view.h"
#include "core/controls/kestro_badge.h"
#include "core/controls/kestro_card.h"
#include "core/controls/kestro_chip.h"
#include "core/controls/kestro_divider.h"
#include "core/controls/kestro_icon_button.h"
#include "core/controls/kestro_spinner.h"
#include "core/controls/kestro_text_button.h"
#include "core/controls/kestro_text_field.h"
#include "core/controls/themed_label.h"
#include "core/state/provider_container.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/theme/kestro_colors_build_context.h"
#include "core/utils/clock.h"
#include "core/utils/detached_task.h"
#include "pos/presentation/components/page_scroll_area.h"
#include "pos/presentation/screens/orders/order_card_tile.h"
#include "pos/presentation/screens/orders/order_detail_panel.h"
#include "pos/presentation/screens/orders/order_list_model.h"
#include "pos/presentation/screens/orders/orders_filter_presentation.h"
#include "pos/presentation/screens/root/screen_entries.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/pos_settings_notifier.h"
#include "pos/providers/printer_dispatch_provider.h"
#include "pos/providers/repository_providers.h"
#include "ui/first_frame.h"
#include "ui/navigator.h"
#include "ui/route.h"
#include "ui/sheet_route.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QString source = QStringLiteral("OrdersScreen");

// These values are the indexes of the pages in the stacked widget, so _buildContent has to insert
// the pages in this order.
enum ContentPage { loadingPage, bodyPage };

KestroIconButton* iconButton(const QString& icon, const QString& tooltip, const QString& objectName, QWidget* parent)
{
    auto* button = new KestroIconButton(icon, tooltip, parent);
    button->setObjectName(objectName);
    return button;
}

QWidget* separator(QWidget* parent)
{
    auto* line = new KestroDivider(Qt::Vertical, parent);
    line->setFixedHeight(28);
    return line;
}

} // namespace

// The services parameter is moved from in the first initialiser, so the later ones read _services
// instead. That works because _services is declared before _orders and _searchTimer in the class.
OrdersScreen::OrdersScreen(OrdersHubServices services, QWidget* parent)
    : QWidget(parent)
    , _services(std::move(services))
    , _orders(_services.orders)
    , _searchTimer(_services.clock.makeTimer(searchDebounce, TimerKind::singleShot))
{
    setObjectName(QStringLiteral("ordersScreen"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(16, 8, 16, 16);
    page->setSpacing(8);
    page->addWidget(_buildTopBar());
    page->addWidget(_buildFilterBar());
    _errorStrip = new KestroCard(KestroCard::Look::tinted(&KestroColorsExtension::danger), this);
    _errorStrip->setObjectName(QStringLiteral("ordersErrorStrip"));
    auto* strip = new QHBoxLayout(_errorStrip);
    strip->setContentsMargins(12, 6, 6, 6);
    strip->addWidget(new IconView(QStringLiteral("error"), 20, &KestroColorsExtension::danger, _errorStrip));
    _errorText = new ThemedLabel(QString(), AppTypography::bodySmall(), &KestroColorsExtension::danger, _errorStrip);
    _errorText->setWordWrap(true);
    strip->addWidget(_errorText, 1);
    auto* closeError =
        iconButton(QStringLiteral("close"), QStringLiteral("Dismiss"), QStringLiteral("ordersErrorClose"), _errorStrip);
    // The button does not hide the strip itself: it asks for a refresh, and the strip stays
    // visible for as long as the state carries an error message.
    connect(closeError, &QAbstractButton::clicked, this, [this] { runDetached(_orders.refreshOrders(), source); });
    strip->addWidget(closeError);
    page->addWidget(_errorStrip);
    page->addWidget(_buildContent(), 1);

    connect(_searchTimer.get(), &ClockTimer::timeout, this, &OrdersScreen::_applySearch);
    // Connected only after the widgets are built, since _render uses their pointers without
    // checking them. The direct call that follows fills in the chips, which are created without
    // text.
    connect(&_orders, &NotifierBase::changed, this, &OrdersScreen::_render);
    _render();
    // The task captures the state holder and not the screen, because the holder outlives the
    // screen and the refresh may still be running when the page is gone.
    OrdersNotifier& orders = _orders;
    afterFirstFrame(this, source, [&orders] { return orders.refreshOrders(); });
}

// Defined here, where ClockTimer is a complete type: the header only declares it, and the
// unique_ptr needs the full type to delete the timer.
OrdersScreen::~OrdersScreen() = default;

QWidget* OrdersScreen::_buildTopBar()
{
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    auto* back = new KestroTextButton(QStringLiteral("Register"), &KestroColorsExtension::textPrimary,
                                      QStringLiteral("arrow_back"), bar);
    back->setObjectName(QStringLiteral("ordersBackButton"));
    connect(back, &QAbstractButton::clicked, this, &OrdersScreen::_leave);
    row->addWidget(back);
    auto* titles = new QVBoxLayout();
    titles->setSpacing(0);
    titles->addWidget(new ThemedLabel(QStringLiteral("ORDERS HUB"), AppTypography::titleMedium(),
                                      &KestroColorsExtension::textPrimary, bar));
    auto* subtitle = new ThemedLabel(QStringLiteral("Dining tables, open tabs & shift receipts"),
                                     AppTypography::bodySmall(), &KestroColorsExtension::textSecondary, bar);
    subtitle->setObjectName(QStringLiteral("ordersSubtitle"));
    titles->addWidget(subtitle);
    row->addLayout(titles);
    _unpaid = new KestroBadge(QString(), KestroBadgeVariant::warning, bar);
    _unpaid->setObjectName(QStringLiteral("ordersUnpaidBadge"));
    _unpaid->setIcon(AppIcons::icon(QStringLiteral("table_restaurant")));
    row->addWidget(_unpaid);
    row->addStretch();
    _search = new KestroTextField(bar);
    _search->setObjectName(QStringLiteral("ordersSearchField"));
    _search->setPlaceholder(QStringLiteral("Search order #, phone, table..."));
    _search->setPrefixIcon(AppIcons::icon(QStringLiteral("search")));
    _search->setFixedWidth(280);
    auto* clear = new KestroIconButton(QStringLiteral("close"), QStringLiteral("Clear"));
    clear->setObjectName(QStringLiteral("ordersSearchClear"));
    clear->setVisible(false);
    _search->setSuffix(clear);
    // The timer is stopped first, or text typed just before the tap would be applied after the
    // clearing and filter the list again. The empty query then goes straight to the state holder,
    // without the delay.
    connect(clear, &QAbstractButton::clicked, this, [this] {
        _searchTimer->stop();
        _search->setText(QString());
        _orders.setSearchQuery(QString());
    });
    // Listens to textChanged, which also covers text set by code, and is connected before the
    // earlier query is put in below, so the clear button appears for that query too.
    connect(_search, &KestroTextField::textChanged, this,
            [clear](const QString& text) { clear->setVisible(!text.isEmpty()); });
    // textEdited comes only from the user's own edits, so setting the text from code, as the clear
    // button and the restored query do, never starts the search timer.
    connect(_search->lineEdit(), &QLineEdit::textEdited, this, &OrdersScreen::_onSearchChanged);
    // A query from an earlier visit still filters the list: the field shows it,
    // or an empty field would stand over a list that looks short of orders.
    _search->setText(_orders.state().searchQuery);
    row->addWidget(_search);
    _refresh = iconButton(QStringLiteral("refresh"), QStringLiteral("Refresh Orders"),
                          QStringLiteral("ordersRefreshButton"), bar);
    connect(_refresh, &QAbstractButton::clicked, this, [this] { runDetached(_orders.refreshOrders(), source); });
    row->addWidget(_refresh);
    return bar;
}

// The label stays empty here, because _renderChips writes label and selection together from the
// state.
KestroChip* OrdersScreen::_chip(const QString& objectName, QWidget* parent)
{
    auto* chip = new KestroChip(QString(), parent);
    chip->setObjectName(objectName);
    return chip;
}

// Creates one button for each chip the presentation functions return and files it under the chip's
// key. Labels and selection in these lists are ignored at this point. The handlers capture the
// scope or key by value and read the state anew on each tap, since the state seen while building
// will be out of date by then.
QWidget* OrdersScreen::_buildFilterBar()
{
    auto* bar = new QWidget();
    QScrollArea* scroll = pageScrollArea(bar, this);
    scroll->setObjectName(QStringLiteral("ordersFilterBar"));
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(60);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 4, 0, 4);
    const OrdersState& state = _orders.state();
    for (const FilterChip& chip : orders_filter_presentation::scopeChips(state)) {
        KestroChip* button = _chip(QStringLiteral("scopeChip_") + chip.key, bar);
        const OrdersShiftScope scope =
            chip.key == QStringLiteral("allToday") ? OrdersShiftScope::allToday : OrdersShiftScope::currentShift;
        connect(button, &QAbstractButton::clicked, this, [this, scope] {
            // The setter is skipped when the scope is already the chosen one. _render is called in
            // any case, so that the chips match the state even when no change was made that would
            // signal it.
            if (_orders.state().shiftScope != scope) {
                _orders.setShiftScope(scope);
            }
            _render();
        });
        _scopeChips.insert(chip.key, button);
        row->addWidget(button);
    }
    row->addWidget(separator(bar));
    for (const FilterChip& chip : orders_filter_presentation::statusChips(state)) {
        KestroChip* button = _chip(QStringLiteral("statusChip_") + chip.key, bar);
        const QString key = chip.key;
        connect(button, &QAbstractButton::clicked, this, [this, key] {
            if (_orders.state().statusFilter != key) {
                _orders.setStatusFilter(key);
            }
            _render();
        });
        _statusChips.insert(chip.key, button);
        row->addWidget(button);
    }
    row->addWidget(separator(bar));
    for (const FilterChip& chip : orders_filter_presentation::typeChips(state)) {
        KestroChip* button =
            _chip(QStringLiteral("typeChip_") + (chip.key.isEmpty() ? QStringLiteral("all") : chip.key), bar);
        const QString key = chip.key;
        connect(button, &QAbstractButton::clicked, this, [this, key] {
            const OrdersState& now = _orders.state();
            // Skips one case only: a tap on "All Types" while no type filter is set. Any other tap
            // changes the filter, because tapping the selected type clears it.
            if (!(key.isEmpty() && orders_filter_presentation::typeChips(now).first().isSelected)) {
                _orders.setOrderTypeFilter(orders_filter_presentation::typeFilterAfterTap(now, key));
            }
            _render();
        });
        _typeChips.insert(chip.key, button);
        row->addWidget(button);
    }
    row->addWidget(separator(bar));
    _sort = new KestroChip(QString(), bar);
    _sort->setObjectName(QStringLiteral("ordersSortButton"));
    _sort->setIconName(QStringLiteral("sort"));
    _sort->setTrailingIconName(QStringLiteral("arrow_drop_down"));
    connect(_sort, &QAbstractButton::clicked, this, &OrdersScreen::_showSortMenu);
    row->addWidget(_sort);
    _buildSortMenu();
    row->addStretch();
    return scroll;
}

// Makes a stack of two pages: a spinner for the first load, and a body with the list side and the
// detail panel. The list side holds both the empty card and the list, and _render shows one of
// them at a time.
QWidget* OrdersScreen::_buildContent()
{
    _content = new QStackedWidget(this);
    auto* loading = new QWidget(_content);
    loading->setObjectName(QStringLiteral("ordersLoading"));
    auto* loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addStretch();
    loadingColumn->addWidget(new KestroSpinner(28, &KestroColorsExtension::accentStrong, loading), 0, Qt::AlignHCenter);
    auto* loadingText = new ThemedLabel(QStringLiteral("Loading dining orders..."), AppTypography::bodyMedium(),
                                        &KestroColorsExtension::textSecondary, loading);
    loadingText->setAlignment(Qt::AlignCenter);
    loadingColumn->addWidget(loadingText);
    loadingColumn->addStretch();
    _content->insertWidget(loadingPage, loading);

    auto* body = new QWidget(_content);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    auto* listSide = new QWidget(body);
    auto* listColumn = new QVBoxLayout(listSide);
    listColumn->setContentsMargins(0, 0, 0, 0);
    _empty = new KestroCard(listSide);
    _empty->setObjectName(QStringLiteral("ordersEmpty"));
    auto* emptyColumn = new QVBoxLayout(_empty);
    auto* emptyText = new ThemedLabel(QStringLiteral("No orders found\nTry clearing filters or search terms"),
                                      AppTypography::bodyMedium(), &KestroColorsExtension::textSecondary, _empty);
    emptyText->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyText);
    listColumn->addWidget(_empty, 1);
    _model = new OrderListModel(this);
    _list = new QListView(listSide);
    _list->setObjectName(QStringLiteral("ordersList"));
    _list->setModel(_model);
    // The delegate paints the cards from the model, so orders become rows in one view and not a
    // widget each.
    _list->setItemDelegate(new OrderCardTile(*_model, *_list));
    // Lets the view measure one card and use that size for all rows, so the cards must not differ
    // in height.
    _list->setUniformItemSizes(true);
    _list->setFrameShape(QFrame::NoFrame);
    // The cards lie on the screen's own background.
    _list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    connect(_list, &QListView::clicked, this, [this](const QModelIndex& index) { _tapped(index.row()); });
    listColumn->addWidget(_list, 1);
    // The stretch factors 5 and 6 share the width between list and panel: of 1100 px, the list
    // side gets about 500 and the panel about 600. In the narrow form the panel is hidden and the
    // list side takes it all.
    row->addWidget(listSide, 5);
    OrdersScreen* screen = this;
    // The second callback is left empty because this panel sits in the page and has no sheet to
    // close.
    _panel = new OrderDetailPanel(_services, {[screen] { screen->_leave(); }, {}}, body);
    row->addWidget(_panel, 6);
    _content->insertWidget(bodyPage, body);
    return _content;
}

// Renders again only when the width crosses the limit, not on each resize: 899 px is narrow and
// 900 px is wide. _isWide starts as true, so a page first laid out narrower than the limit is
// corrected here.
void OrdersScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool isWide = width() >= wideFormWidth;
    if (isWide != _isWide) {
        _isWide = isWide;
        _render();
    }
}

void OrdersScreen::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    // The colour is looked up on each paint and not stored, so a repaint uses the theme's current
    // background.
    painter.fillRect(rect(), KestroColorsBuildContext::colors(this).background);
}

// Writes the whole state into the widgets, whichever part of it changed, so it can be called at
// any time after the build and repeated without harm.
void OrdersScreen::_render()
{
    const OrdersState& state = _orders.state();
    const std::optional<QString> unpaid = orders_filter_presentation::unpaidBadge(state, _isWide);
    _unpaid->setVisible(unpaid.has_value());
    _unpaid->setText(unpaid.value_or(QString()));
    // In the narrow form the maximum width is lifted. setFixedWidth sets the minimum as well, so
    // the minimum has to go back to 0 or the field would demand that huge width.
    _search->setFixedWidth(_isWide ? 280 : QWIDGETSIZE_MAX);
    if (!_isWide) {
        _search->setMinimumWidth(0);
    }
    // The subtitle is found by its object name and used without a check, so a change of that name
    // in _buildTopBar has to be made here too.
    findChild<QWidget*>(QStringLiteral("ordersSubtitle"))->setVisible(_isWide);
    _refresh->setEnabled(!state.isRefreshing);
    _refresh->setBusy(state.isRefreshing);
    _errorStrip->setVisible(state.errorMessage.has_value());
    _errorText->setText(state.errorMessage.value_or(QString()));
    _renderChips(state);
    // The spinner page is for loading with nothing to show. When orders are already listed, they
    // stay on screen while a new load runs.
    _content->setCurrentIndex(state.isLoading && state.orders.isEmpty() ? loadingPage : bodyPage);
    _model->setOrders(state.orders, state.selectedOrderKey);
    _empty->setVisible(state.orders.isEmpty());
    _list->setVisible(!state.orders.isEmpty());
    _panel->setVisible(_isWide);
    // The side panel gets its inputs only while it is visible. When the page becomes wide again,
    // resizeEvent calls _render, which brings the panel up to date.
    if (_isWide) {
        _panel->setInputs(state.selectedOrderDetail, state.isLoadingDetail);
    }
}

void OrdersScreen::_renderChips(const OrdersState& state)
{
    const auto show = [](const QList<FilterChip>& chips, const QHash<QString, KestroChip*>& buttons) {
        for (const FilterChip& chip : chips) {
            // Each key must have a button from _buildFilterBar, as a missing one would give a null
            // pointer here. The presentation functions therefore have to return the same keys for
            // every state.
            KestroChip* button = buttons.value(chip.key);
            button->setText(chip.label);
            button->setSelected(chip.isSelected);
        }
    };
    show(orders_filter_presentation::scopeChips(state), _scopeChips);
    show(orders_filter_presentation::statusChips(state), _statusChips);
    show(orders_filter_presentation::typeChips(state), _typeChips);
    _sort->setText(orders_filter_presentation::sortText(state.sortBy));
    for (QAction* choice : _sortMenu->actions()) {
        // The menu needs an exact match, unlike the sort chip's label, so an unknown sort key
        // leaves both choices unchecked.
        choice->setChecked(choice->data().toString() == state.sortBy);
    }
}

// Each edit overwrites the pending text, so only the latest is applied when the timer fires:
// typing "1", "12", "123" within the 250 ms sends just "123".
void OrdersScreen::_onSearchChanged(const QString& text)
{
    _pendingSearch = text;
    _searchTimer->start();
}

void OrdersScreen::_applySearch()
{
    _orders.setSearchQuery(_pendingSearch);
}

void OrdersScreen::_tapped(int row)
{
    // Guards against a row that the model does not hold, such as the -1 of an invalid index.
    if (row < 0 || row >= _model->rowCount()) {
        return;
    }
    // Taken as a copy, because selecting an order can change the state and make _render replace
    // the model's rows while the order is still needed.
    const OrderSummary order = _model->orderAt(row);
    if (_isWide) {
        runDetached(_orders.selectOrder(order.uniqueKey(), order.clientUuid, order.orderId), source);
        return;
    }
    runDetached(_openDetail(order), source);
}

// Made once with the screen, so that it is there to be opened (by the sort
// button, or by a check of the page's popups) and follows the state as the
// chips do.
void OrdersScreen::_buildSortMenu()
{
    _sortMenu = new QMenu(this);
    _sortMenu->setObjectName(QStringLiteral("ordersSortMenu"));
    const QList<std::pair<QString, QString>> choices{{QStringLiteral("newest"), QStringLiteral("Newest First")},
                                                     {QStringLiteral("oldest"), QStringLiteral("Oldest First")}};
    for (const auto& [key, label] : choices) {
        QAction* action = _sortMenu->addAction(
            AppIcons::icon(key == QStringLiteral("newest") ? QStringLiteral("schedule") : QStringLiteral("history")),
            label);
        action->setObjectName(QStringLiteral("sortChoice_") + key);
        action->setData(key);
        action->setCheckable(true);
        // The handler only passes the sort key on; the sort chip's text and the check marks follow
        // when the state is rendered.
        connect(action, &QAction::triggered, this, [this, sortKey = key] { _orders.setSortBy(sortKey); });
    }
}

void OrdersScreen::_showSortMenu()
{
    // The point is the chip's lower left corner in screen coordinates, so the menu drops down
    // right beneath it.
    _sortMenu->popup(_sort->mapToGlobal(QPoint(0, _sort->height())));
}

// Used in the narrow form: selects the order, waits for that to finish, then shows the loaded
// detail in a sheet. The order is taken by value because a coroutine keeps its own copy of such a
// parameter, while a reference could be gone after the first wait.
QCoro::Task<> OrdersScreen::_openDetail(OrderSummary order)
{
    const QPointer<OrdersScreen> self(this);
    OrdersNotifier& orders = _orders;
    co_await orders.selectOrder(order.uniqueKey(), order.clientUuid, order.orderId);
    // The user may have left while the order was loading. The guarded pointer is tested first, and
    // without a live, mounted screen no member may be touched and no sheet opened.
    if (!self || !Route::isMounted(self)) {
        co_return;
    }
    const std::optional<OrderDetail> detail = orders.state().selectedOrderDetail;
    // Selecting the order left no detail in the state, so there is nothing to put in a sheet.
    if (!detail) {
        co_return;
    }
    // The sheet's panel, once it is open: closing it ends the sheet.
    const auto sheetPanel = std::make_shared<QPointer<QWidget>>();
    // The callbacks are needed to construct the panel, so they cannot hold it yet. They share a
    // pointer that is filled in afterwards, and it turns null when the panel is deleted, which
    // makes a late call harmless.
    const auto closeSheet = [sheetPanel] {
        if (*sheetPanel) {
            if (Route* route = Route::of(*sheetPanel)) {
                route->complete();
            }
        }
    };
    // The first callback ends the sheet before it removes the page beneath it, and checks the
    // screen again because the call can come long after the sheet was opened. The second one ends
    // the sheet alone.
    OrderDetailPanel::Callbacks callbacks{[self, closeSheet] {
                                              closeSheet();
                                              if (self) {
                                                  self->_leave();
                                              }
                                          },
                                          closeSheet};
    auto* panel = new OrderDetailPanel(_services, std::move(callbacks));
    panel->setObjectName(QStringLiteral("ordersDetailSheetPanel"));
    // _render feeds only the side panel, so this panel receives its detail here, once, with the
    // loading flag off.
    panel->setInputs(detail, false);
    // Matches the sheet's height limit below, so the panel fills the sheet even for a short order:
    // on a page 700 px high it is at least 644 px.
    panel->setMinimumHeight(static_cast<int>(0.92 * height()));
    *sheetPanel = panel;
    SheetOptions options;
    options.maxHeightFraction = 0.92;
    co_await showSheet<bool>(this, panel, options);
}

void OrdersScreen::_leave()
{
    // Stopped before the page goes, so that a search still waiting is not applied to the shared
    // orders state after the user has left.
    _searchTimer->stop();
    if (Navigator* navigator = Navigator::of(this)) {
        if (Route* route = Route::of(this)) {
            // Removes the route that holds this screen, found from the widget itself. Without a
            // navigator or a route nothing happens.
            navigator->removeRoute(route);
        }
    }
}

// The services are mostly references into the container, so the container's objects have to live
// longer than the page. The function that makes an authoriser is the one member held by value.
QWidget* makeOrdersScreen(ProviderContainer& container)
{
    const ManagerAuthoriserEntry& authoriser = container.read(managerAuthoriserEntry);
    OrdersHubServices services{container.read(ordersProvider),
                               container.read(cartProvider),
                               container.read(orderRepositoryProvider),
                               container.read(printerOrderDispatcherProvider),
                               container.read(posSettingsProvider),
                               container.read(clockProvider),
                               authoriser.make};
    return new OrdersScreen(std::move(services), nullptr);
}
