/*
 * Shows one order's details and carries out the actions picked for it. A change of inputs or
 * settings runs _rebuild, which discards the old content and builds a waiting message, a prompt or
 * the order card. The card is laid out from an OrderDetailPresentation, whose actions become
 * buttons that lead to _run. Void, refund and recall report success through the callbacks, while
 * prints go through the controller and end in a snack bar. Changes in the controller go to
 * _renderBusy, which updates the print buttons in place.
 */
#include "pos/presentation/screens/orders/order_detail_panel.h"

#include "core/controls/icon_view.h"
#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_badge.h"
#include "core/controls/kestro_card.h"
#include "core/controls/kestro_spinner.h"
#include "core/controls/themed_label.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "pos/presentation/components/page_scroll_area.h"
#include "pos/presentation/components/tone_style.h"
#include "pos/presentation/components/wrap_layout.h"
#include "pos/presentation/screens/orders/recall_choice_dialog.h"
#include "pos/presentation/screens/orders/refund_order_dialog.h"
#include "pos/presentation/screens/orders/void_order_dialog.h"
#include "pos/providers/pos_settings_notifier.h"
#include "ui/route.h"
#include "ui/snack_bar.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Texts are plain C strings, turned into QString where a button is made or relabelled.
struct ActionLook {
    OrderAction action;
    const char* label;
    const char* icon;
    const char* objectName;
    KestroButtonVariant variant;
};

// The buttons in the order they stand.
const ActionLook actionLooks[] = {
    {OrderAction::voidOrder, "Void Order", "cancel", "orderActionVoid", KestroButtonVariant::danger},
    {OrderAction::refundItems, "Refund Items", "replay", "orderActionRefund", KestroButtonVariant::warning},
    {OrderAction::guestCheck, "Guest Check", "receipt", "orderActionGuestCheck", KestroButtonVariant::outline},
    {OrderAction::reprintReceipt, "Reprint Receipt", "print", "orderActionReprintReceipt",
     KestroButtonVariant::outline},
    {OrderAction::reprintKitchen, "Reprint Kitchen", "kitchen", "orderActionReprintKitchen",
     KestroButtonVariant::outline},
    {OrderAction::recall, "Recall to Register", "flash_on", "orderActionRecall", KestroButtonVariant::primary},
};

// The reference points into the static table, so it outlives the call. _renderBusy uses the same
// table to put back a label it had replaced with the busy text.
const ActionLook& lookOf(OrderAction action)
{
    for (const ActionLook& look : actionLooks) {
        if (look.action == action) {
            return look;
        }
    }
    return actionLooks[0];
}

// Wrapping is on by default, so long text grows downwards instead of widening the panel. Callers
// that need a single line, such as the title and the total, switch it off afterwards.
ThemedLabel* label(const QString& text, TextStyle style, KestroColorRole color, QWidget* parent)
{
    auto* shown = new ThemedLabel(text, std::move(style), color, parent);
    shown->setWordWrap(true);
    return shown;
}

} // namespace

// The controller is built from _services, because the parameter has already been moved from by
// then. The closing _rebuild gives the panel its content before setInputs is first called.
OrderDetailPanel::OrderDetailPanel(OrdersHubServices services, Callbacks callbacks, QWidget* parent)
    : QWidget(parent)
    , _services(std::move(services))
    , _callbacks(std::move(callbacks))
    , _controller(new OrderDetailPanelController(_services.cart, _services.orders, _services.dispatcher, this))
    , _column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("orderDetailPanel"));
    _column->setContentsMargins(0, 0, 0, 0);
    // Busy changes alter existing buttons, while settings changes need a full rebuild, since they
    // can affect what the presentation contains.
    connect(_controller, &NotifierBase::changed, this, &OrderDetailPanel::_renderBusy);
    connect(&_services.settings, &NotifierBase::changed, this, &OrderDetailPanel::_rebuild);
    _rebuild();
}

void OrderDetailPanel::setInputs(std::optional<OrderDetail> order, bool isLoading)
{
    // Equal inputs leave the widgets alone, so a repeated update neither flickers nor loses the
    // scroll position of the lines. The same order with a different loading flag still rebuilds.
    if (order == _order && isLoading == _isLoading) {
        return;
    }
    _order = std::move(order);
    _isLoading = isLoading;
    _rebuild();
}

// Read anew at each rebuild, so the presentation follows the settings as they stand at that
// moment.
OrderDetailSettings OrderDetailPanel::_settings() const
{
    return {_services.settings.state().isTaxEnabled, _services.settings.state().enableProvisionalBilling};
}

// Loading takes precedence over an order that is already set, so a reload shows the spinner and
// not the earlier details. The old content leaves the layout before the new one is added, which
// keeps a single widget in the column.
void OrderDetailPanel::_rebuild()
{
    if (_content != nullptr) {
        // Hidden at once: it is deleted only when the event loop next gets the turn.
        _content->hide();
        // Deferred deletion keeps the old widgets alive until control returns to the event loop. A
        // rebuild reached from one of their own button handlers therefore does not destroy that
        // button while its code is still running.
        _content->deleteLater();
        _column->removeWidget(_content);
    }
    // The map points at buttons of the content just discarded, so it must be emptied before
    // _renderBusy walks it below. _buildActions fills it again for an order; for the two messages
    // it stays empty.
    _printButtons.clear();
    if (_isLoading) {
        _content = _buildMessage(QString(), QStringLiteral("Loading order details..."), QString());
    } else if (!_order) {
        _content = _buildMessage(QStringLiteral("receipt_long"), QStringLiteral("Select an order to view details"),
                                 QStringLiteral("Tap on any card in the list to manage items and payments"));
    } else {
        _content = _buildOrder(*_order);
    }
    _column->addWidget(_content);
    // In the same turn as the old content goes, so the panel never shows blank.
    _content->show();
    // New buttons start out idle. A print still under way from before the rebuild has to be
    // applied to them here, or its button would look ready to press again.
    _renderBusy();
}

// An empty icon selects the spinner, and an empty line leaves out the second text.
QWidget* OrderDetailPanel::_buildMessage(const QString& icon, const QString& title, const QString& line)
{
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("orderDetailMessage"));
    auto* column = new QVBoxLayout(box);
    // This stretch and the one at the end share the spare height equally, which centres the
    // message vertically.
    column->addStretch();
    // No icon: the panel is waiting, and says so with the spinner.
    if (icon.isEmpty()) {
        column->addWidget(new KestroSpinner(32, &KestroColorsExtension::accentStrong, box), 0, Qt::AlignHCenter);
    } else {
        column->addWidget(new IconView(icon, 48, &KestroColorsExtension::textSecondary, box), 0, Qt::AlignHCenter);
    }
    auto* heading = label(title, AppTypography::titleMedium(), &KestroColorsExtension::textPrimary, box);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    if (!line.isEmpty()) {
        auto* detail = label(line, AppTypography::bodySmall(), &KestroColorsExtension::textSecondary, box);
        detail->setAlignment(Qt::AlignCenter);
        column->addWidget(detail);
    }
    column->addStretch();
    return box;
}

// Sections are added from top to bottom as they appear. The presentation is worked out once and
// handed to the builders, so header, lines, money rows and buttons agree with each other.
QWidget* OrderDetailPanel::_buildOrder(const OrderDetail& order)
{
    const OrderDetailPresentation detail = OrderDetailPresentation::of(order, _settings());
    auto* card = new KestroCard(this);
    card->setObjectName(QStringLiteral("orderDetailCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    if (detail.banner) {
        const KestroColorRole color = tone_style::colorRole(detail.banner->tone);
        auto* banner = new KestroCard(KestroCard::Look::tinted(color), card);
        auto* row = new QHBoxLayout(banner);
        row->setContentsMargins(12, 8, 12, 8);
        row->addWidget(new IconView(detail.banner->icon, 20, color, banner));
        auto* text = label(detail.banner->text, AppTypography::labelLarge(), color, banner);
        text->setObjectName(QStringLiteral("orderDetailBanner"));
        row->addWidget(text, 1);
        column->addWidget(banner);
    }
    column->addWidget(_buildHeader(detail, card));
    // The telephone belongs to this strip, so it appears only next to a customer name.
    if (detail.customerName) {
        auto* strip = new QWidget(card);
        auto* row = new QHBoxLayout(strip);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new IconView(QStringLiteral("account_circle"), 20, &KestroColorsExtension::accent, strip));
        row->addWidget(
            label(*detail.customerName, AppTypography::titleSmall(), &KestroColorsExtension::textPrimary, strip));
        if (!detail.telephone.isEmpty()) {
            row->addWidget(label(detail.telephone, AppTypography::tabular(AppTypography::bodyMedium()),
                                 &KestroColorsExtension::textSecondary, strip));
        }
        row->addStretch();
        column->addWidget(strip);
    }
    // The lines are the one section with a stretch factor. They take the spare height and scroll
    // within it, while the money rows and buttons keep their place at the foot of the card.
    column->addWidget(_buildLines(detail, card), 1);
    column->addWidget(_buildMoneyRows(detail, card));
    column->addWidget(_buildActions(detail, card));
    return card;
}

// Lays out two rows in a two-column grid. Title, badges and total share the first; the creation
// time and the cashier take the second.
QWidget* OrderDetailPanel::_buildHeader(const OrderDetailPresentation& detail, QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* grid = new QGridLayout(header);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* first = new QHBoxLayout();
    auto* title = label(detail.title, AppTypography::titleLarge(), &KestroColorsExtension::textPrimary, header);
    title->setObjectName(QStringLiteral("orderDetailTitle"));
    // label() has turned wrapping on; left on, the title could be squeezed onto several lines
    // beside its badges.
    title->setWordWrap(false);
    first->addWidget(title);
    auto* status = new KestroBadge(detail.status.text, tone_style::badgeVariant(detail.status.tone), header);
    status->setObjectName(QStringLiteral("orderDetailStatus"));
    first->addWidget(status);
    if (detail.tableText) {
        auto* table = new KestroBadge(*detail.tableText, KestroBadgeVariant::primary, header);
        table->setIcon(AppIcons::icon(QStringLiteral("table_restaurant")));
        first->addWidget(table);
    }
    first->addStretch();
    grid->addLayout(first, 0, 0);
    auto* total =
        label(detail.totalText, AppTypography::tabularPriceLarge(), &KestroColorsExtension::textPrimary, header);
    total->setObjectName(QStringLiteral("orderDetailTotal"));
    total->setWordWrap(false);
    grid->addWidget(total, 0, 1, Qt::AlignRight);
    auto* second = new QHBoxLayout();
    second->addWidget(
        label(detail.createdText, AppTypography::bodySmall(), &KestroColorsExtension::textSecondary, header));
    if (detail.cashierName) {
        second->addWidget(new IconView(QStringLiteral("person"), 16, &KestroColorsExtension::textSecondary, header));
        second->addWidget(
            label(*detail.cashierName, AppTypography::bodySmall(), &KestroColorsExtension::textSecondary, header));
    }
    second->addStretch();
    // Spans both columns, so a long cashier name does not widen the title's column and push
    // against the total.
    grid->addLayout(second, 1, 0, 1, 2);
    return header;
}

QWidget* OrderDetailPanel::_buildLines(const OrderDetailPresentation& detail, QWidget* parent)
{
    // An order without lines is taken to be one whose items are not held locally, and the panel
    // says so instead of leaving a blank area.
    if (detail.lines.isEmpty()) {
        auto* box = new QWidget(parent);
        auto* column = new QVBoxLayout(box);
        column->addWidget(new IconView(QStringLiteral("cloud_off"), 36, &KestroColorsExtension::textSecondary, box), 0,
                          Qt::AlignHCenter);
        auto* title = label(QStringLiteral("Itemized breakdown not cached locally"), AppTypography::titleSmall(),
                            &KestroColorsExtension::textPrimary, box);
        title->setAlignment(Qt::AlignCenter);
        column->addWidget(title);
        auto* line = label(QStringLiteral("Connect to the network to view full item details for this remote order."),
                           AppTypography::bodySmall(), &KestroColorsExtension::textSecondary, box);
        line->setAlignment(Qt::AlignCenter);
        column->addWidget(line);
        return box;
    }
    auto* list = new QWidget();
    QScrollArea* scroll = pageScrollArea(list, parent);
    scroll->setObjectName(QStringLiteral("orderDetailLines"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 8, 0);
    for (const OrderLinePresentation& line : detail.lines) {
        auto* entry = new QWidget(list);
        auto* rows = new QVBoxLayout(entry);
        rows->setContentsMargins(0, 6, 0, 6);
        rows->setSpacing(2);
        auto* top = new QHBoxLayout();
        top->setSpacing(8);
        auto* quantity = new KestroBadge(line.quantityText, KestroBadgeVariant::primary, entry);
        quantity->setObjectName(QStringLiteral("orderLineQuantity"));
        top->addWidget(quantity, 0, Qt::AlignTop);
        // The stretch gives the name the spare width, which holds the quantity at the left edge
        // and the amount at the right.
        top->addWidget(label(line.name, AppTypography::titleSmall(), &KestroColorsExtension::textPrimary, entry), 1);
        top->addWidget(label(line.amountText, AppTypography::tabular(AppTypography::bodyMedium()),
                             &KestroColorsExtension::textPrimary, entry));
        rows->addLayout(top);
        if (!line.optionTexts.isEmpty()) {
            rows->addWidget(label(line.optionTexts.join(QStringLiteral("  ·  ")), AppTypography::caption(),
                                  &KestroColorsExtension::textSecondary, entry));
        }
        if (line.comment) {
            rows->addWidget(label(*line.comment, AppTypography::bodySmall(), &KestroColorsExtension::warning, entry));
        }
        if (line.refundedText) {
            rows->addWidget(
                label(*line.refundedText, AppTypography::labelSmall(), &KestroColorsExtension::danger, entry));
        }
        column->addWidget(entry);
    }
    // Takes up the height a short list leaves over, so the entries stay together at the top
    // instead of spreading out.
    column->addStretch();
    return scroll;
}

// Labels and values share one grid, so the values line up in a column. Object names carry the row
// index counted from 0: the third row is orderMoneyLabel_2 and orderMoneyValue_2, whatever its
// text says.
QWidget* OrderDetailPanel::_buildMoneyRows(const OrderDetailPresentation& detail, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(4);
    for (int index = 0; index < detail.moneyRows.size(); ++index) {
        const OrderMoneyRow& row = detail.moneyRows.at(index);
        // A tone decides the colour even for a bold row. Without one, isBold chooses between
        // primary and secondary text; the text style follows isBold in both cases.
        const KestroColorRole color = row.tone
            ? tone_style::colorRole(*row.tone)
            : (row.isBold ? &KestroColorsExtension::textPrimary : &KestroColorsExtension::textSecondary);
        const TextStyle style = row.isBold ? AppTypography::titleSmall() : AppTypography::bodyMedium();
        auto* name = label(row.label, style, color, box);
        name->setObjectName(QStringLiteral("orderMoneyLabel_%1").arg(index));
        auto* value = label(row.value, AppTypography::tabular(style), color, box);
        value->setObjectName(QStringLiteral("orderMoneyValue_%1").arg(index));
        value->setAlignment(Qt::AlignRight);
        grid->addWidget(name, index, 0);
        grid->addWidget(value, index, 1);
    }
    return box;
}

// Reads *_order, so an order must be set; _rebuild reaches this through _buildOrder in that branch
// alone. The buttons follow the order of detail.actions, and the look table supplies just their
// appearance.
QWidget* OrderDetailPanel::_buildActions(const OrderDetailPresentation& detail, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("orderDetailActions"));
    // Centred, and wrapped onto more rows where the panel is narrow, so the
    // buttons never widen the panel beyond its share of the hub.
    auto* buttons = new WrapLayout(box, 8, Qt::AlignHCenter);
    // The handlers capture copies of this order, so a press acts on the order the button was made
    // for even if _order is replaced while that action runs.
    const OrderDetail order = *_order;
    for (const OrderAction action : detail.actions) {
        const ActionLook& look = lookOf(action);
        auto* button = new KestroAsyncButton(QString::fromLatin1(look.label), box);
        button->setObjectName(QString::fromLatin1(look.objectName));
        button->setVariant(look.variant);
        button->setIcon(AppIcons::icon(QString::fromLatin1(look.icon)));
        button->setOnPressed([this, action, order] { return _run(action, order); });
        // The controller reports a busy flag for the three prints, so these are the buttons
        // _renderBusy needs to find again.
        if (action == OrderAction::guestCheck || action == OrderAction::reprintReceipt
            || action == OrderAction::reprintKitchen) {
            _printButtons.insert(action, button);
        }
        buttons->addWidget(button);
    }
    return box;
}

// Runs on controller changes and at the end of a rebuild. While a guest check prints, its button
// is disabled and reads "Printing..."; the other two follow their own flags. When the flag drops,
// the label comes back from the look table.
void OrderDetailPanel::_renderBusy()
{
    const OrderDetailPanelState& state = _controller->state();
    const QHash<OrderAction, bool> busy{{OrderAction::guestCheck, state.isPrintingGuestCheck},
                                        {OrderAction::reprintReceipt, state.isPrintingReceipt},
                                        {OrderAction::reprintKitchen, state.isPrintingKitchen}};
    for (auto entry = _printButtons.cbegin(); entry != _printButtons.cend(); ++entry) {
        auto* button = static_cast<KestroAsyncButton*>(entry.value());
        const bool isBusy = busy.value(entry.key());
        button->setEnabled(!isBusy);
        button->setLoading(isBusy);
        button->setText(isBusy ? QStringLiteral("Printing...") : QString::fromLatin1(lookOf(entry.key()).label));
    }
}

// Not a coroutine itself: it returns the chosen method's task, so no extra frame stands between
// the button and the work. The print actions break out of the switch to share _print, which tells
// them apart.
QCoro::Task<> OrderDetailPanel::_run(OrderAction action, OrderDetail order)
{
    switch (action) {
    case OrderAction::voidOrder:
        return _voidOrder(std::move(order));
    case OrderAction::refundItems:
        return _refundOrder(std::move(order));
    case OrderAction::recall:
        return _recall(std::move(order));
    case OrderAction::guestCheck:
    case OrderAction::reprintReceipt:
    case OrderAction::reprintKitchen:
        break;
    }
    return _print(action, std::move(order));
}

// The order is taken by value because the coroutine must own it while the dialog is open. A false
// result leaves the panel as it is.
QCoro::Task<> OrderDetailPanel::_voidOrder(OrderDetail order)
{
    // The panel may be destroyed during the wait, so self is tested before _callbacks is read; the
    // other way round would touch a dead object. The mount test then keeps a panel that has left
    // its route from closing anything.
    const QPointer<OrderDetailPanel> self(this);
    const bool isVoided = co_await VoidOrderDialog::show(this, std::move(order), _services.orders,
                                                         _services.makeAuthoriser, _services.clock);
    if (isVoided && self && Route::isMounted(self) && _callbacks.onClose) {
        _callbacks.onClose();
    }
}

// Follows the same course as _voidOrder, including the tests after the wait.
QCoro::Task<> OrderDetailPanel::_refundOrder(OrderDetail order)
{
    const QPointer<OrderDetailPanel> self(this);
    // Filled by position, so the entries must stay in the order in which
    // RefundOrderDialog::Services takes them.
    RefundOrderDialog::Services services{_services.orders,   _services.repository, _services.dispatcher,
                                         _services.settings, _services.clock,      _services.makeAuthoriser};
    const bool isRefunded = co_await RefundOrderDialog::show(this, std::move(order), std::move(services));
    if (isRefunded && self && Route::isMounted(self) && _callbacks.onClose) {
        _callbacks.onClose();
    }
}

// The controller does the recall and is handed a way to ask the cashier, which keeps the dialog
// out of it. Success goes to onRecalled and not to onClose, so the owner can tell a recall from a
// void or refund.
QCoro::Task<> OrderDetailPanel::_recall(OrderDetail order)
{
    const QPointer<OrderDetailPanel> self(this);
    QPointer<QWidget> context(this);
    // Captures a QPointer and not this, since the question may come after the panel has gone; the
    // pointer then reads null instead of dangling.
    OrderDetailPanelController::AskRecallChoice ask = [context](QString question) {
        return RecallChoiceDialog::ask(context, std::move(question));
    };
    const bool isRecalled = co_await _controller->recall(std::move(order), std::move(ask));
    if (isRecalled && self && _callbacks.onRecalled) {
        _callbacks.onRecalled();
    }
}

// Awaits one of the three print calls and shows the notice it returns. No notice means no snack
// bar, and the busy look is left to the controller's state and _renderBusy.
QCoro::Task<> OrderDetailPanel::_print(OrderAction action, OrderDetail order)
{
    const QPointer<OrderDetailPanel> self(this);
    const Clock& clock = _services.clock;
    // Handed to the controller as a guarded pointer, so it can notice that the panel went away
    // while a print was in progress.
    const QPointer<QObject> context(this);
    std::optional<QString> notice;
    if (action == OrderAction::guestCheck) {
        notice = co_await _controller->printGuestCheck(std::move(order), context);
    } else if (action == OrderAction::reprintReceipt) {
        notice = co_await _controller->reprintReceipt(std::move(order), context);
    } else {
        notice = co_await _controller->reprintKitchen(std::move(order), context);
    }
    // Printing can outlast the panel, so self is tested before it is passed on as the place to
    // show the message.
    if (notice && self && Route::isMounted(self)) {
        SnackBar::showMessage(self, clock, *notice, SnackBarKind::success);
    }
}
