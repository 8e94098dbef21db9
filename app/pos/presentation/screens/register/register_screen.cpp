/*
 * Arranges the register: a top bar, the catalog, and the cart either as a fixed side panel on a
 * wide screen or as a drawer behind a floating ticket bar on a narrow one. Resizing picks between
 * the two, cart changes refresh the ticket bar, and scale changes restyle everything inside the
 * scaled container. The screen paints the backgrounds and the thin separators itself, in gaps the
 * layouts leave open. A notice left by the cart is shown at once when the register is visible, and
 * otherwise when it next appears.
 */
#include "pos/presentation/screens/register/register_screen.h"

#include "core/controls/kestro_async_button.h"
#include "core/theme/app_icons.h"
#include "core/theme/kestro_colors_build_context.h"
#include "core/theme/ui_scale_build_context.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/detached_task.h"
#include "pos/presentation/screens/register/catalog_grid_view.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/ui_scale_notifier.h"
#include "ui/first_frame.h"
#include "ui/navigator.h"
#include "ui/route.h"
#include "ui/sheet_route.h"
#include "ui/snack_bar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int ticketBarMargin = 16;

} // namespace

RegisterScreen::RegisterScreen(Parts parts, UiScaleNotifier& scale, CartNotifier& cart, const Clock& clock,
                               QWidget* parent)
    : QWidget(parent)
    , _parts(std::move(parts))
    , _scale(scale)
    , _cart(cart)
    , _clock(clock)
    , _scaled(new QWidget(this))
{
    setObjectName(QStringLiteral("registerScreen"));
    // Makes the screen the owner of the top bar's object, which RegisterTopBar below receives by
    // reference.
    _parts.topBar->setParent(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_scaled);
    auto* column = new QVBoxLayout(_scaled);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _topBar = new RegisterTopBar(*_parts.topBar, _parts.topBarActions, _scaled);
    column->addWidget(_topBar);
    // Leaves one row of pixels free for the border line that paintEvent() draws; the spacing
    // beside the catalog does the same for the panel's edge.
    column->addSpacing(1);
    auto* body = new QHBoxLayout();
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    // Made once and kept through every layout change, unlike the cart panel, which comes and goes
    // with the width.
    _catalog = _parts.makeCatalog(_scaled);
    body->addWidget(_catalog, 1);
    body->addSpacing(1);
    _panelHolder = new QWidget(_scaled);
    _panelHolder->setObjectName(QStringLiteral("registerPanelHolder"));
    _panelHolder->setFixedWidth(RegisterLayout::panelWidth);
    auto* holder = new QVBoxLayout(_panelHolder);
    holder->setContentsMargins(0, 0, 0, 0);
    body->addWidget(_panelHolder);
    column->addLayout(body, 1);

    // Belongs to no layout, so it can float over the catalog. _renderTicketBar() has to place it
    // again whenever the size changes.
    _ticketBar = new KestroAsyncButton(QString(), _scaled);
    _ticketBar->setObjectName(QStringLiteral("registerTicketBar"));
    _ticketBar->setIcon(AppIcons::icon(QStringLiteral("shopping_bag")));
    _ticketBar->setExpanded(true);
    _ticketBar->setOnTap([this] { runDetached(_openCartDrawer(), QStringLiteral("RegisterScreen")); });

    connect(&_cart, &NotifierBase::changed, this, &RegisterScreen::_renderTicketBar);
    // Left while a page covers the register (the orders hub), it waits for
    // the register to show again.
    connect(&_cart, &CartNotifier::noticeLeft, this, [this] {
        // While hidden, the notice is left with the cart, and showEvent() picks it up.
        if (isVisible()) {
            _showLeftNotice();
        }
    });
    connect(&_scale, &NotifierBase::changed, this, [this] { _applyScale(_scale.state()); });
    _applyScale(_scale.state());
    _applyLayout();
    if (_parts.afterFirstFrame) {
        afterFirstFrame(this, QStringLiteral("RegisterScreen"), _parts.afterFirstFrame);
    }
}

RegisterScreen::~RegisterScreen() = default;

QString RegisterScreen::ticketBarTotal(double totalPayable)
{
    return CurrencyFormatter::format(totalPayable);
}

void RegisterScreen::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
    QPainter painter(this);
    painter.fillRect(rect(), colors.background);
    const QRect bar = _topBar->geometry();
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. A bar 56 high starting
    // at 0 has its bottom at 55: the surface covers rows 0 to 55 and the border is row 56.
    painter.fillRect(QRect(0, 0, width(), bar.bottom() + 1), colors.surface);
    painter.fillRect(QRect(0, bar.bottom() + 1, width(), 1), colors.border);
    if (_panelHolder->isVisible()) {
        const QRect panel = _panelHolder->geometry();
        // One pixel left of the panel lies the gap the body layout reserved.
        painter.fillRect(QRect(panel.left() - 1, panel.top(), 1, panel.height()), colors.border);
        painter.fillRect(panel, colors.surface);
    }
}

void RegisterScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    _applyLayout();
}

void RegisterScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    _showLeftNotice();
}

void RegisterScreen::_showLeftNotice()
{
    if (const std::optional<QString> notice = _cart.takeNotice()) {
        SnackBar::showMessage(this, _clock, *notice);
    }
}

void RegisterScreen::_applyScale(UiScale scale)
{
    UiScaleBuildContext::install(*_scaled, scale);
    QFont font = _scaled->font();
    // The base size is 14 pixels, rounded after scaling: a factor of 1.25 gives 17.5 and so 18.
    font.setPixelSize(qRound(14 * scale.factor()));
    _scaled->setFont(font);
    // Controls read the scale when their style changes.
    for (QWidget* child : _scaled->findChildren<QWidget*>()) {
        QEvent styleChange(QEvent::StyleChange);
        QApplication::sendEvent(child, &styleChange);
        // Has the layouts ask for the size hints again, as these can change with the scale.
        child->updateGeometry();
    }
}

void RegisterScreen::_applyLayout()
{
    const bool isWide = RegisterLayout::forWidth(width()).isWide;
    // The layout kind is unchanged, but the size may not be, so the floating ticket bar still has
    // to be placed again.
    if (_isWide == isWide) {
        _renderTicketBar();
        return;
    }
    _isWide = isWide;
    _topBar->setWide(isWide);
    _panelHolder->setVisible(isWide);
    // The panel exists only while the screen is wide. Its empty callback means there is nothing to
    // close after a sale, whereas the drawer passes one.
    if (isWide && !_widePanel) {
        _widePanel = _parts.makeCartPanel(_panelHolder, nullptr);
        _panelHolder->layout()->addWidget(_widePanel);
    } else if (!isWide && _widePanel) {
        _widePanel->deleteLater();
        // Cleared at once although the deletion comes later, so widening again before then builds
        // a new panel instead of reusing the dying one.
        _widePanel = nullptr;
    }
    _renderTicketBar();
}

void RegisterScreen::_renderTicketBar()
{
    const CartState& cart = _cart.state();
    // The bar is the narrow layout's way to the cart, so it is hidden when the side panel is there
    // or the cart is empty.
    const bool isShown = _isWide == false && cart.isNotEmpty();
    _ticketBar->setVisible(isShown);
    if (!isShown) {
        return;
    }
    _ticketBar->setText(QStringLiteral("%1   View Ticket          %2")
                            .arg(cart.totalItemsCount())
                            .arg(ticketBarTotal(cart.totalPayable())));
    // Pinned to the bottom with the same margin on three sides: in a container 800 wide it starts
    // at 16 and is 768 wide.
    _ticketBar->setGeometry(ticketBarMargin, _scaled->height() - KestroAsyncButton::fixedHeight - ticketBarMargin,
                            _scaled->width() - 2 * ticketBarMargin, KestroAsyncButton::fixedHeight);
    _ticketBar->raise();
}

QCoro::Task<> RegisterScreen::_openCartDrawer()
{
    // A second tap while the drawer is open does nothing. The flag is set before the first
    // suspension, so two quick taps cannot open two drawers.
    if (_isDrawerOpen) {
        co_return;
    }
    _isDrawerOpen = true;
    // The screen may be destroyed while the drawer is open; the flag is reset after the wait only
    // if it still exists.
    QPointer<RegisterScreen> self(this);
    Navigator* root = Navigator::rootOf(this);
    const int height = root != nullptr ? root->height() : window()->height();
    auto* holder = new QWidget();
    holder->setObjectName(QStringLiteral("registerCartDrawer"));
    // The minimum height uses the same factor as the sheet's limit below, so the drawer keeps its
    // height however few lines the cart has.
    holder->setMinimumHeight(static_cast<int>(height * RegisterLayout::drawerHeightFactor));
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    // The panel's callback can run after the drawer is gone. This pointer turns null then, and the
    // callback does nothing.
    QPointer<QWidget> drawer(holder);
    column->addWidget(_parts.makeCartPanel(holder, [drawer] {
        // Closes the drawer after a sale or a round, when still open.
        if (drawer && Route::isMounted(drawer)) {
            if (Route* route = Route::of(drawer)) {
                route->complete();
            }
        }
    }));
    SheetOptions options;
    options.maxHeightFraction = RegisterLayout::drawerHeightFactor;
    // Resumes when the sheet has closed, whether the callback above completed its route or it was
    // dismissed otherwise.
    co_await showSheet<bool>(this, holder, options);
    if (self) {
        _isDrawerOpen = false;
    }
}
