/*
 * Builds the hub's window around its controller and keeps the two in step. Taps in the views go to
 * the controller or open a profile dialog; the controller answers with state changes, which lead
 * to one render pass, and with signals for closing, notices and the PIN pad. Changes of the
 * customers and the settings lead to the same pass, since the views draw from them too. The
 * controller is created first, because the header and the views connect to it, and all widgets
 * must exist before the first render.
 */
#include "pos/presentation/screens/customers/customer_hub_sheet.h"

#include "core/controls/kestro_divider.h"
#include "core/controls/kestro_icon_button.h"
#include "pos/presentation/components/sheet_grip.h"

#include "core/controls/kestro_async_button.h"
#include "core/controls/themed_label.h"
#include "core/state/provider_container.h"
#include "core/theme/app_typography.h"
#include "core/theme/kestro_colors_build_context.h"
#include "core/utils/detached_task.h"
#include "pos/presentation/screens/customers/customer_directory_view.h"
#include "pos/presentation/screens/customers/customer_hub_pieces.h"
#include "pos/presentation/screens/customers/customer_ledger_view.h"
#include "pos/presentation/screens/customers/customer_profile_dialog.h"
#include "pos/presentation/screens/customers/customer_settle_success_view.h"
#include "pos/presentation/screens/customers/customer_settle_view.h"
#include "pos/presentation/screens/customers/customer_tile_list.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/customer_notifier.h"
#include "pos/providers/pos_settings_notifier.h"
#include "pos/providers/printer_dispatch_provider.h"
#include "pos/providers/repository_providers.h"
#include "pos/providers/shift_notifier.h"
#include "ui/first_frame.h"
#include "ui/route.h"
#include "ui/sheet_route.h"
#include "ui/snack_bar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QString source = QStringLiteral("CustomerHubSheet");

// The pointer turns null if the hub is destroyed before its first frame, and then no search is
// sent.
QCoro::Task<> startHub(QPointer<CustomerHubController> hub)
{
    if (hub) {
        hub->start();
    }
    co_return;
}

} // namespace

CustomerHubSheet::Dependencies customerHubDependencies(ProviderContainer& container)
{
    // The inner braces fill the collaborators by position, so they must follow the order of the
    // struct's fields, with the clock and the shift last.
    return {{container.read(customerProvider), container.read(cartProvider), container.read(posSettingsProvider),
             container.read(customerRepositoryProvider), container.read(terminalConfigServiceProvider),
             container.read(printerOrderDispatcherProvider), container.read(clockProvider),
             container.read(shiftProvider)},
            container.read(managerAuthoriserEntry),
            container.read(closedTillEntry)};
}

// The dependencies are declared ahead of the controller and so are initialised first; the
// controller is built from them. It is a child of the sheet and is destroyed with it.
CustomerHubSheet::CustomerHubSheet(Dependencies dependencies, CustomerHubView initialView, QWidget* parent)
    : QWidget(parent)
    , _dependencies(std::move(dependencies))
    , _controller(new CustomerHubController(_dependencies.hub, this))
    , _views(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("customerHubSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 10, 0, 0);
    column->setSpacing(0);
    column->addWidget(new SheetGrip(QSize(36, 4), SheetGrip::border, this), 0, Qt::AlignHCenter);
    column->addSpacing(6);
    // Also sets the header's pointers, which the render pass uses without checking.
    column->addWidget(_buildHeader());
    column->addWidget(new KestroDivider(Qt::Horizontal, this));
    _directory = new CustomerDirectoryView(*_controller, _views);
    _ledger = new CustomerLedgerView(*_controller, _views);
    _settle = new CustomerSettleView(*_controller, _views);
    _success = new CustomerSettleSuccessView(*_controller, _views);
    // The order matters little here, as the render pass picks its page by widget and not by index.
    for (QWidget* view : std::initializer_list<QWidget*>{_directory, _ledger, _settle, _success}) {
        _views->addWidget(view);
    }
    column->addWidget(_views, 1);

    CustomerTileList* list = _directory->list();
    // These three need no window, so they go straight to the controller; editing and registering
    // open a dialog and pass through the sheet.
    connect(list, &CustomerTileList::passbookTapped, _controller, &CustomerHubController::openLedger);
    connect(list, &CustomerTileList::settleTapped, _controller, &CustomerHubController::openSettle);
    connect(list, &CustomerTileList::attachTapped, _controller, &CustomerHubController::attachToTicket);
    connect(list, &CustomerTileList::editTapped, this,
            [this](const CustomerModel& customer) { runDetached(_showEditCustomerDialog(customer), source); });
    connect(_directory, &CustomerDirectoryView::registerTapped, this,
            [this] { runDetached(_showQuickCreateDialog(), source); });
    connect(_success, &CustomerSettleSuccessView::doneTapped, this, &CustomerHubSheet::_close);
    connect(_controller, &CustomerHubController::closeRequested, this, &CustomerHubSheet::_close);
    connect(_controller, &CustomerHubController::leaveForPinPadRequested, this,
            [this] { _dependencies.closedTill.leaveForPinPad(this); });
    connect(_controller, &CustomerHubController::noticeRequested, this, [this](const CustomerHubNotice& notice) {
        SnackBar::showMessage(this, _dependencies.hub.clock, notice.text,
                              notice.isSuccess ? SnackBarKind::success : SnackBarKind::danger, notice.duration);
    });
    // Three sources share one render pass: the hub's own state, the customers and the settings.
    connect(_controller, &NotifierBase::changed, this, &CustomerHubSheet::_render);
    connect(&_dependencies.hub.customers, &NotifierBase::changed, this, &CustomerHubSheet::_render);
    connect(&_dependencies.hub.settings, &NotifierBase::changed, this, &CustomerHubSheet::_render);
    // Another start view needs a customer who is already selected; without one the hub stays in
    // the directory. With one, the ledger opens the passbook, and any other value, settleSuccess
    // included, opens the settlement.
    if (initialView != CustomerHubView::directory) {
        const std::optional<CustomerModel> selected = _dependencies.hub.customers.state().selectedCustomer;
        if (initialView == CustomerHubView::ledger && selected) {
            _controller->openLedger(*selected);
        } else if (selected) {
            _controller->openSettle(*selected);
        }
    }
    // Needed for a start in the directory, where no state has changed and so no signal has asked
    // for a render.
    _render();
    afterFirstFrame(this, source, [hub = QPointer<CustomerHubController>(_controller)] { return startHub(hub); });
}

QSize CustomerHubSheet::sizeHint() const
{
    // The hint exceeds the screen on purpose, so that the height limit decides: on a screen 1000
    // pixels high, 0.88 leaves 880, however little the current view holds.
    constexpr int tallerThanAnyScreen = 4000;
    return {QWidget::sizeHint().width(), tallerThanAnyScreen};
}

QWidget* CustomerHubSheet::_buildHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 4, 12, 8);
    row->setSpacing(8);
    _back = new KestroIconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), header);
    _back->setObjectName(QStringLiteral("customerHubBack"));
    connect(_back, &QAbstractButton::clicked, _controller, &CustomerHubController::goBack);
    row->addWidget(_back);
    // Starts empty; the render pass sets the title that belongs to the active view.
    _title =
        CustomerHubPieces::label(QString(), AppTypography::titleLarge(), &KestroColorsExtension::textPrimary, header);
    _title->setObjectName(QStringLiteral("customerHubTitle"));
    row->addWidget(_title, 1);
    _newCustomer = CustomerHubPieces::button(QStringLiteral("newCustomerButton"), QStringLiteral("New Customer"),
                                             QStringLiteral("person_add"), KestroButtonVariant::outline, header);
    connect(_newCustomer, &QAbstractButton::clicked, this, [this] { runDetached(_showQuickCreateDialog(), source); });
    row->addWidget(_newCustomer);
    _closeButton = new KestroIconButton(QStringLiteral("close"), QStringLiteral("Close"), header);
    _closeButton->setObjectName(QStringLiteral("customerHubClose"));
    connect(_closeButton, &QAbstractButton::clicked, this, &CustomerHubSheet::_close);
    row->addWidget(_closeButton);
    return header;
}

// Sets everything from the current state and keeps nothing from the last pass, so it can run at
// any time and any number of times.
void CustomerHubSheet::_render()
{
    const CustomerHubState& hub = _controller->state();
    _back->setVisible(hub.activeView != CustomerHubView::directory);
    _title->setText(CustomerHubController::titleOf(hub.activeView));
    _newCustomer->setVisible(hub.activeView == CustomerHubView::directory);
    // Money in flight: nothing leaves the settlement until it has an answer.
    _back->setEnabled(!hub.isSettling);
    _closeButton->setEnabled(!hub.isSettling);
    // The first pass runs in the constructor, before show() has handed the sheet to a route, so
    // finding none is normal.
    if (auto* route = qobject_cast<SheetRoute*>(Route::of(this))) {
        route->setDismissible(!hub.isSettling);
    }
    // Indexed by the enum's value, so the order must be that of CustomerHubView: settle is 2 and
    // picks _settle.
    QWidget* const views[] = {_directory, _ledger, _settle, _success};
    _views->setCurrentWidget(views[static_cast<int>(hub.activeView)]);
    // The hidden views are rendered as well, so the one switched to next is already up to date.
    _directory->render();
    _ledger->render();
    _settle->render();
    _success->render();
}

// The one way out for the close button, the success view and the controller's request. Without a
// route it does nothing.
void CustomerHubSheet::_close()
{
    if (Route* route = Route::of(this)) {
        route->complete();
    }
}

QCoro::Task<> CustomerHubSheet::_showQuickCreateDialog()
{
    // The sheet may be closed or destroyed while the dialog is open. This pointer is checked after
    // the wait, before any member is used.
    const QPointer<CustomerHubSheet> self(this);
    auto dialog = CustomerProfileDialog::show(this, _dependencies, std::nullopt);
    const std::optional<CustomerModel> created = co_await std::move(dialog);
    // Cancelling the dialog gives no customer and leaves the hub as it was; a new customer goes on
    // the ticket at once, which also closes the hub.
    if (created && Route::isMounted(self)) {
        _controller->attachToTicket(*created);
    }
}

// The customer is taken by value because the task runs detached and may outlast the signal's
// argument. The dialog's answer is not used: editing neither attaches the customer nor closes the
// hub.
QCoro::Task<> CustomerHubSheet::_showEditCustomerDialog(CustomerModel customer)
{
    auto dialog = CustomerProfileDialog::show(this, _dependencies, std::move(customer));
    co_await std::move(dialog);
}

QCoro::Task<> CustomerHubSheet::show(QWidget* context, ProviderContainer& container)
{
    SheetOptions options;
    options.maxHeightFraction = maxHeightFraction;
    // Created without a parent, because showSheet gives it its place on the screen; the wait then
    // lasts until the sheet is closed.
    auto* sheet = new CustomerHubSheet(customerHubDependencies(container));
    co_await showSheet<bool>(context, sheet, options);
}
