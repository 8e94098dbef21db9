/*
 * Draws the register's ticket panel from the controller's state and sends taps back to it. One
 * ticket page is built once and stays in a stacked widget; checkout and success stages are made by
 * the factories in `_stages` when their stage begins and dropped when it ends. Each state change
 * goes through `_render`, which switches the stage and, on the ticket stage, updates the existing
 * widgets in place. Taps may replace the very widget they came from, so old widgets are removed
 * with `deleteLater`. Handlers that await a dialog or the kitchen check that the view still exists
 * before they use it again.
 */
#include "pos/presentation/screens/register/cart_panel_view.h"

#include "core/controls/icon_view.h"
#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_badge.h"
#include "core/controls/kestro_chip.h"
#include "core/controls/kestro_icon_button.h"
#include "core/controls/kestro_segmented_choice.h"
#include "core/controls/themed_label.h"
#include "core/platform/haptic_feedback.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/utils/detached_task.h"
#include "pos/presentation/screens/register/cart_item_tile.h"
#include "pos/presentation/screens/register/cart_panel_dialogs.h"
#include "pos/presentation/screens/register/horizontal_scroll_row.h"
#include "pos/presentation/screens/register/upsell_affinity_bar.h"
#include "pos/services/printer/dispatch/print_dispatch_result.h"
#include "ui/snack_bar.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The widest the customer's name may run, in pixels, before it is cut with an ellipsis.
constexpr int customerChipWidth = 110;

// A round outlined button as high as the ticket's action buttons beside it.
KestroIconButton* iconButton(const QString& objectName, const QString& icon, QWidget* parent)
{
    auto* button = new KestroIconButton(icon, QString(), parent);
    button->setObjectName(objectName);
    button->setOutlined(true);
    button->setFixedSize(KestroAsyncButton::fixedHeight, KestroAsyncButton::fixedHeight);
    return button;
}

KestroChip* chip(const QString& objectName, QWidget* parent)
{
    auto* made = new KestroChip(QString(), parent);
    made->setObjectName(objectName);
    return made;
}

// A round's or the drafts' header over their lines.
QWidget* sectionHeader(const CartLineSection& section, QWidget* parent)
{
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("cartSectionHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(2, 8, 2, 2);
    row->addWidget(
        new ThemedLabel(section.header, AppTypography::labelSmall(), &KestroColorsExtension::textSecondary, header), 1);
    row->addWidget(new KestroBadge(section.badgeText, section.badgeVariant, header));
    return header;
}

} // namespace

CartPanelView::CartPanelView(CartPanelController& controller, const Clock& clock, Stages stages, Actions actions,
                             UpsellAffinityBar* upsellBar, QWidget* parent)
    : QWidget(parent)
    , _controller(controller)
    , _clock(clock)
    , _stages(std::move(stages))
    , _actions(std::move(actions))
    , _stack(new QStackedWidget(this))
    , _ticketPage(nullptr)
    , _upsellBar(upsellBar)
{
    setObjectName(QStringLiteral("cartPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_stack);
    // The ticket page must exist before the first `_render`, which writes to its badge, chips,
    // labels and buttons. It is never removed from the stack, so going back to it needs no
    // rebuild.
    _ticketPage = _buildTicket(upsellBar);
    _stack->addWidget(_ticketPage);
    // Passing `this` as the context ends the connection with the view, so a controller that lives
    // longer does not call into a destroyed one.
    connect(&_controller, &NotifierBase::changed, this, [this] { _render(_controller.state()); });
    _render(_controller.state());
}

CartPanelView::~CartPanelView() = default;

QWidget* CartPanelView::_buildTicket(UpsellAffinityBar* upsellBar)
{
    auto* page = new QWidget(_stack);
    page->setObjectName(QStringLiteral("cartTicket"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(12, 14, 12, 14);
    column->setSpacing(10);
    auto* types = new QWidget(page);
    // Holds the order type choice, which `_renderOrderTypes` creates once the types are known.
    _orderTypes = new QHBoxLayout(types);
    _orderTypes->setContentsMargins(0, 0, 0, 0);
    column->addWidget(types);
    column->addWidget(_buildHeader());

    _linesScroll = new QScrollArea(page);
    _linesScroll->setObjectName(QStringLiteral("cartLines"));
    _linesScroll->setFrameShape(QFrame::NoFrame);
    _linesScroll->setWidgetResizable(true);
    _linesScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _linesHolder = new QWidget();
    _lines = new QVBoxLayout(_linesHolder);
    _lines->setContentsMargins(0, 0, 4, 0);
    _lines->setSpacing(8);
    // This stretch stays the layout's last item: it keeps short tickets at the top, and
    // `_renderLines` counts on it when it empties the layout and inserts before the end.
    _lines->addStretch();
    // The holder is made without a parent because the scroll area takes ownership here. Its layout
    // has to be set before this call, or the content would not show.
    _linesScroll->setWidget(_linesHolder);
    column->addWidget(_linesScroll, 1);

    _emptyTicket = new QWidget(page);
    _emptyTicket->setObjectName(QStringLiteral("cartEmpty"));
    auto* empty = new QVBoxLayout(_emptyTicket);
    empty->addStretch();
    empty->addWidget(
        new IconView(QStringLiteral("shopping_bag"), 48, &KestroColorsExtension::textSecondary, _emptyTicket), 0,
        Qt::AlignHCenter);
    auto* emptyTitle = new ThemedLabel(QStringLiteral("Ticket is empty"), AppTypography::titleSmall(),
                                       &KestroColorsExtension::textPrimary, _emptyTicket);
    emptyTitle->setAlignment(Qt::AlignCenter);
    empty->addWidget(emptyTitle);
    auto* emptyHint = new ThemedLabel(QStringLiteral("Tap items from the catalog to ring up"),
                                      AppTypography::bodySmall(), &KestroColorsExtension::textSecondary, _emptyTicket);
    emptyHint->setAlignment(Qt::AlignCenter);
    empty->addWidget(emptyHint);
    empty->addStretch();
    // The empty hint and the line list both take the free height, and `_renderTicket` shows just
    // one of them, so the footer stays at the bottom in either case.
    column->addWidget(_emptyTicket, 1);

    // The bar is optional and made elsewhere; the page becomes its parent, and with that its
    // owner.
    if (upsellBar != nullptr) {
        upsellBar->setParent(page);
        column->addWidget(upsellBar);
    }
    column->addWidget(_buildFooter());
    return page;
}

QWidget* CartPanelView::_buildHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new ThemedLabel(QStringLiteral("Ticket"), AppTypography::titleMedium(),
                                   &KestroColorsExtension::textPrimary, header));
    _itemsBadge = new KestroBadge(QString(), KestroBadgeVariant::neutral, header);
    _itemsBadge->setObjectName(QStringLiteral("cartItemsBadge"));
    // The count is read whole: the chips beside it scroll instead.
    _itemsBadge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(_itemsBadge);
    // The chips take the rest of the row, so a long customer name costs them space and not the
    // badge.
    row->addWidget(_buildHeaderChips(header), 1);
    return header;
}

QWidget* CartPanelView::_buildHeaderChips(QWidget* header)
{
    auto* chips = new HorizontalScrollRow(HorizontalScrollRow::Packing::end, header);
    chips->setObjectName(QStringLiteral("cartHeaderChips"));
    _tableChip = chip(QStringLiteral("cartTableChip"), chips);
    connect(_tableChip, &QAbstractButton::clicked, this, [this] {
        HapticFeedback::perform(HapticKind::selectionClick);
        // A click handler cannot await, so the dialog's coroutine runs detached and is named for
        // the log.
        runDetached(_openTable(), QStringLiteral("CartPanelView"));
    });
    chips->addWidget(_tableChip);
    _customerChip = chip(QStringLiteral("cartCustomerChip"), chips);
    connect(_customerChip, &QAbstractButton::clicked, this,
            [this] { runDetached(_openCustomerHub(), QStringLiteral("CartPanelView")); });
    chips->addWidget(_customerChip);
    _customerDetach = new KestroIconButton(QStringLiteral("close"), QStringLiteral("Detach Customer"), chips);
    _customerDetach->setObjectName(QStringLiteral("cartCustomerDetach"));
    connect(_customerDetach, &QAbstractButton::clicked, this, [this] {
        HapticFeedback::perform(HapticKind::lightImpact);
        // The action may be left unset; the tap then does nothing more.
        if (_actions.detachCustomer) {
            _actions.detachCustomer();
        }
    });
    chips->addWidget(_customerDetach);
    return chips;
}

QWidget* CartPanelView::_buildFooter()
{
    auto* footer = new QWidget(this);
    auto* column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(8);
    // One widget around label and amount, so that both can be hidden together when there is no
    // discount.
    _discountsRow = new QWidget(footer);
    _discountsRow->setObjectName(QStringLiteral("cartDiscounts"));
    auto* discounts = new QHBoxLayout(_discountsRow);
    discounts->setContentsMargins(0, 0, 0, 0);
    _discountsLabel =
        new ThemedLabel(QString(), AppTypography::bodyMedium(), &KestroColorsExtension::success, _discountsRow);
    _discountsAmount =
        new ThemedLabel(QString(), AppTypography::tabularPriceSmall(), &KestroColorsExtension::success, _discountsRow);
    discounts->addWidget(_discountsLabel, 1);
    discounts->addWidget(_discountsAmount);
    column->addWidget(_discountsRow);
    auto* subtotalRow = new QHBoxLayout();
    subtotalRow->addWidget(new ThemedLabel(QStringLiteral("Subtotal"), AppTypography::bodyLarge(),
                                           &KestroColorsExtension::textSecondary, footer),
                           1);
    _subtotal =
        new ThemedLabel(QString(), AppTypography::tabularPriceMedium(), &KestroColorsExtension::textPrimary, footer);
    _subtotal->setObjectName(QStringLiteral("cartSubtotal"));
    subtotalRow->addWidget(_subtotal);
    column->addLayout(subtotalRow);

    auto* actions = new QHBoxLayout();
    actions->setSpacing(6);
    // Created without an icon: parking and recalling share this button, and `_renderTicket` sets
    // the icon and tooltip for whichever applies.
    _park = iconButton(QStringLiteral("cartPark"), QString(), footer);
    connect(_park, &QAbstractButton::clicked, this, &CartPanelView::_onPark);
    _clear = iconButton(QStringLiteral("cartClear"), QStringLiteral("delete_sweep"), footer);
    connect(_clear, &QAbstractButton::clicked, this, &CartPanelView::_onClear);
    _fire = new KestroAsyncButton(QString(), footer);
    _fire->setObjectName(QStringLiteral("cartFire"));
    _fire->setVariant(KestroButtonVariant::warning);
    _fire->setIcon(AppIcons::icon(QStringLiteral("local_fire_department")));
    _fire->setExpanded(true);
    // Gives the button the task itself, unlike the plain callback of `_settle`, because firing
    // lasts until the back end has answered.
    _fire->setOnPressed([this] { return _onFire(); });
    _settle = new KestroAsyncButton(QString(), footer);
    _settle->setObjectName(QStringLiteral("cartSettle"));
    _settle->setExpanded(true);
    _settle->setOnTap([this] { _controller.settle(); });
    actions->addWidget(_park);
    actions->addWidget(_clear);
    actions->addWidget(_fire, 1);
    actions->addWidget(_settle, 1);
    column->addLayout(actions);
    return footer;
}

void CartPanelView::_render(const CartPanelState& state)
{
    _showStage(state);
    // Changes during another stage leave the ticket's widgets alone. Nothing is lost: the state
    // that brings the ticket stage back carries a full ticket view and is drawn here.
    if (state.stage == CartPanelStage::ticket) {
        _renderTicket(state.ticket);
    }
}

void CartPanelView::_showStage(const CartPanelState& state)
{
    // State changes within a stage, such as the cart being cleared after a sale, must not rebuild
    // it. A stage therefore keeps the result and the auto clear delay it was made with.
    if (_shownStage == state.stage) {
        return;
    }
    // Set before the stage is built, so a state change raised meanwhile returns above and does not
    // build it twice.
    _shownStage = state.stage;
    if (_stageWidget) {
        // Later: the stage may be the one whose button led here.
        _stack->removeWidget(_stageWidget);
        _stageWidget->hide();
        _stageWidget->deleteLater();
    }
    // Capturing this reference binds the callbacks to the controller itself, not to the local
    // name, so they stay valid after this method returns. They do not need the view, but the
    // controller must outlive them.
    CartPanelController& controller = _controller;
    QWidget* stage = nullptr;
    switch (state.stage) {
    case CartPanelStage::ticket:
        break;
    case CartPanelStage::checkout:
        stage =
            _stages.makeCheckout([&controller] { controller.checkoutBack(); },
                                 [&controller](const CheckoutResult& result) { controller.checkoutComplete(result); });
        break;
    case CartPanelStage::success:
        // `checkoutComplete` sets the result in the same state as the stage, which is what allows
        // reading it without a check.
        stage = _stages.makeCheckoutSuccess(
            *state.checkoutResult, [&controller] { controller.newOrderAfterSale(); }, state.autoClearDelaySeconds);
        break;
    case CartPanelStage::kitchenSuccess:
        // The round is read once, here. Reprinting passes the view as the context for failure
        // dialogs, in a QPointer that turns null if the view is destroyed while printing.
        stage = _stages.makeKitchenSuccess(
            controller.kitchenRound(), [&controller] { controller.newOrderAfterRound(); },
            [this] { return _controller.reprint(QPointer<QObject>(this)); }, state.autoClearDelaySeconds);
        break;
    }
    // Also stored when null, so the next change does not remove the old stage a second time.
    _stageWidget = stage;
    if (stage == nullptr) {
        _stack->setCurrentWidget(_ticketPage);
        return;
    }
    _stack->addWidget(stage);
    _stack->setCurrentWidget(stage);
}

void CartPanelView::_renderTicket(const CartTicketView& ticket)
{
    _renderOrderTypes(ticket);
    _itemsBadge->setText(ticket.itemsBadgeText);
    _itemsBadge->setVariant(ticket.hasLines ? KestroBadgeVariant::success : KestroBadgeVariant::neutral);
    _tableChip->setVisible(ticket.tableChipText.has_value());
    _tableChip->setText(ticket.tableChipText.value_or(QString()));
    // Only the visible text is cut; the accessible name and the tooltip keep the full one.
    _customerChip->setText(
        _customerChip->fontMetrics().elidedText(ticket.customerChipText, Qt::ElideRight, customerChipWidth));
    _customerChip->setAccessibleName(ticket.customerChipText);
    _customerChip->setToolTip(ticket.customerChipText);
    _customerDetach->setVisible(ticket.hasCustomer);
    _renderLines(ticket);
    _linesScroll->setVisible(ticket.hasLines);
    _emptyTicket->setVisible(!ticket.hasLines);
    if (_upsellBar != nullptr) {
        _upsellBar->setAllowed(ticket.hasLines);
    }
    _discountsRow->setVisible(ticket.discountsLabel.has_value());
    _discountsLabel->setText(ticket.discountsLabel.value_or(QString()));
    _discountsAmount->setText(ticket.discountsAmountText);
    _subtotal->setText(ticket.subtotalText);
    // The park button is not disabled for an empty ticket, since it may still recall a parked one.
    _park->setToolTip(ticket.parkTooltip);
    _park->setAccessibleName(ticket.parkTooltip);
    _park->setIconName(ticket.parkIcon);
    _clear->setToolTip(ticket.clearTooltip);
    _clear->setAccessibleName(ticket.clearTooltip);
    // Follows the same rule as the controller, which ignores clear and settle on an empty ticket.
    _clear->setEnabled(ticket.hasLines);
    // No label means there is nothing to offer for firing; the hidden button leaves its width to
    // Settle.
    _fire->setVisible(ticket.fireLabel.has_value());
    _fire->setText(ticket.fireLabel.value_or(QString()));
    _settle->setText(ticket.settleLabel);
    _settle->setVariant(ticket.hasLines ? KestroButtonVariant::success : KestroButtonVariant::outline);
    _settle->setEnabled(ticket.hasLines);
}

void CartPanelView::_renderOrderTypes(const CartTicketView& ticket)
{
    QList<QString> keys;
    for (const OrderTypeChoice& choice : ticket.orderTypes) {
        keys.append(choice.key);
    }
    // The choice is rebuilt only when the list of keys differs; otherwise just the selection
    // moves. That keeps the widget alive while its own tap is being handled.
    if (keys != _orderTypeKeys) {
        _orderTypeKeys = keys;
        if (_orderTypeChoice != nullptr) {
            // Later: the tap that led here may still run in it.
            _orderTypeChoice->hide();
            _orderTypeChoice->deleteLater();
        }
        QList<KestroSegmentedChoice::Segment> segments;
        for (const OrderTypeChoice& choice : ticket.orderTypes) {
            segments.append({choice.label, choice.icon, QStringLiteral("orderType_") + choice.key});
        }
        _orderTypeChoice = new KestroSegmentedChoice(segments);
        connect(_orderTypeChoice, &KestroSegmentedChoice::chosen, this, [this](int index) {
            HapticFeedback::perform(HapticKind::selectionClick);
            // Segments are added in the order of the keys, so the tapped index finds its key
            // directly.
            _controller.setOrderType(_orderTypeKeys.value(index));
            // Draws the selection again from the controller's state, so the highlighted segment is
            // the type the ticket really has, even if the tap changed nothing.
            _renderOrderTypes(_controller.state().ticket);
        });
        _orderTypes->addWidget(_orderTypeChoice);
    }
    for (int index = 0; index < ticket.orderTypes.size(); ++index) {
        if (ticket.orderTypes[index].isSelected) {
            _orderTypeChoice->setSelected(index);
        }
    }
}

// Rebuilds the list while reusing the tiles whose line is unchanged. With lines A and B and a new
// quantity on B, A keeps its tile, B gets a new one and B's old tile is dropped. Section headers
// are made anew each time.
void CartPanelView::_renderLines(const CartTicketView& ticket)
{
    QList<QWidget*> ordered;
    QHash<QString, CartItemTile*> kept;
    QHash<QString, CartLineView> keptViews;
    for (const CartLineSection& section : ticket.sections) {
        if (!section.header.isEmpty()) {
            ordered.append(sectionHeader(section, _linesHolder));
        }
        for (const CartLineView& view : section.lines) {
            const QString& id = view.line.lineId;
            CartItemTile* tile = _tiles.value(id);
            // A tile shows the view it was made with and is never updated, so any difference calls
            // for a new tile.
            if (tile == nullptr || _tileViews.value(id) != view) {
                const bool isDraft = !view.round.has_value();
                CartPanelController& controller = _controller;
                // `id` is captured by copy, because it refers into the ticket view being drawn,
                // which the next state replaces. `isDraft` is fixed for the life of the tile.
                tile = new CartItemTile(
                    view,
                    [&controller, id, isDraft](qint64 quantity) {
                        // A fired line cannot be changed from the panel.
                        if (isDraft) {
                            controller.changeQuantity(id, quantity);
                        }
                    },
                    _linesHolder);
            }
            kept.insert(id, tile);
            keptViews.insert(id, view);
            ordered.append(tile);
        }
    }
    // Everything that belongs in the new list, so the loop below can tell kept tiles from old
    // ones.
    const QSet<QWidget*> reused(ordered.cbegin(), ordered.cend());
    // Stops at one item, the stretch. Deleting a layout item does not delete its widget, so kept
    // tiles survive being taken out.
    while (_lines->count() > 1) {
        QLayoutItem* item = _lines->takeAt(0);
        QWidget* widget = item->widget();
        delete item;
        if (!reused.contains(widget)) {
            // Later: the tile's own stepper may have led here.
            widget->hide();
            widget->deleteLater();
        }
    }
    for (QWidget* widget : ordered) {
        // Inserts before the stretch: with only the stretch left the count is 1 and the first
        // widget goes to 0, the next to 1, and so on in ticket order.
        _lines->insertWidget(_lines->count() - 1, widget);
        // A child added to a parent that is already visible stays hidden until it is shown.
        widget->show();
    }
    // Replaced as a whole, so lines that left the ticket are forgotten and no pointer to a dropped
    // tile remains.
    _tiles = kept;
    _tileViews = keptViews;
}

void CartPanelView::_notify(const QString& text, bool isFailure)
{
    SnackBar::showMessage(this, _clock, text, isFailure ? SnackBarKind::danger : SnackBarKind::neutral);
}

void CartPanelView::_onPark()
{
    HapticFeedback::perform(HapticKind::mediumImpact);
    // No notice means there was neither a parked ticket to recall nor a line to park.
    if (const std::optional<QString> notice = _controller.park()) {
        _notify(*notice);
    }
}

void CartPanelView::_onClear()
{
    HapticFeedback::perform(HapticKind::heavyImpact);
    // The outcome is a notice for cleared drafts, a request to confirm for a detach, or neither
    // when the ticket was simply cleared or already empty.
    const ClearOutcome outcome = _controller.clear();
    if (outcome.notice) {
        _notify(*outcome.notice);
    }
    if (outcome.needsDetachConfirmation) {
        runDetached(_confirmDetach(), QStringLiteral("CartPanelView"));
    }
}

QCoro::Task<> CartPanelView::_onFire()
{
    HapticFeedback::perform(HapticKind::heavyImpact);
    // The view may be destroyed while the round is being sent; the pointer lives in the coroutine
    // and is null then.
    QPointer<CartPanelView> self(this);
    const std::optional<QString> failure = co_await _controller.fire();
    // Success needs no message here: the state change has already switched the panel to the
    // kitchen stage.
    if (self && failure) {
        _notify(*failure, true);
    }
}

QCoro::Task<> CartPanelView::_openTable()
{
    QPointer<CartPanelView> self(this);
    const std::optional<TableChoice> choice =
        co_await TableNumberDialog::show(this, _controller.state().ticket.tableNumber);
    // A dismissed dialog gives no choice and leaves the table as it was.
    if (!self || !choice) {
        co_return;
    }
    if (choice->isCleared) {
        _controller.clearTable();
    } else {
        _controller.saveTable(choice->text);
    }
}

QCoro::Task<> CartPanelView::_openCustomerHub()
{
    // Nothing of the view is used after the await, so no check for its survival is needed.
    if (_actions.openCustomerHub) {
        co_await _actions.openCustomerHub(this);
    }
}

QCoro::Task<> CartPanelView::_confirmDetach()
{
    QPointer<CartPanelView> self(this);
    // The order id is read when the dialog opens and only fills its message; the ticket stays in
    // place until the cashier confirms.
    const bool isDetached = co_await DetachTicketDialog::show(this, _controller.state().ticket.activeOrderId);
    if (self && isDetached) {
        // `detach()` empties the cart and returns the text shown here.
        _notify(_controller.detach());
    }
}
