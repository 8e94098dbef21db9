/*
 * Builds the register's till sheet, keeps it in step with the shift notifier and runs the
 * operations behind its rows. A change of the notifier calls _render, which picks one of two pages
 * and copies the controller's view into labels made once in the constructor. A row's click goes
 * through _runOperation, which lets one operation run at a time; the operation awaits its dialogs
 * and fetches, and some then hand the controller's next step to _follow. The sheet can close
 * during such a wait, so the operations hold a QPointer to it and check that and Route::isMounted
 * before going on.
 */
#include "pos/presentation/screens/shift/shift_control_center_sheet.h"

#include "core/controls/icon_view.h"
#include "core/controls/kestro_badge.h"
#include "core/controls/kestro_card.h"
#include "core/controls/kestro_divider.h"
#include "core/controls/themed_label.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/utils/detached_task.h"
#include "pos/presentation/screens/shift/blind_count_sheet.h"
#include "pos/presentation/screens/shift/cash_drop_dialog.h"
#include "pos/presentation/screens/shift/shift_resolution_dialog.h"
#include "pos/presentation/screens/shift/till_closed.h"
#include "pos/presentation/screens/shift/till_dialog_footer.h"
#include "pos/presentation/screens/shift/till_operation_row.h"
#include "pos/presentation/screens/shift/x_report_dialog.h"
#include "pos/providers/shift_notifier.h"
#include "pos/services/manager_authoriser.h"
#include "ui/first_frame.h"
#include "ui/fluid_modal_container.h"
#include "ui/navigator.h"
#include "ui/page_route.h"
#include "ui/route.h"
#include "ui/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QString source = QStringLiteral("ShiftControlCenterSheet");

// The values are indexes into the stack: the constructor inserts each page at its value and
// _render selects by it, so the insertions must run in this order.
enum Page { noShiftPage, shiftPage };

// The controller comes in as a parameter, so the coroutine's frame holds its own copy of the
// pointer and does not depend on the captures of the lambda that called it.
QCoro::Task<> checkShift(ShiftControlCenterController* controller)
{
    co_await controller->checkShift();
}

} // namespace

// The controller is built from _till, not from till, which has been moved from by then; this works
// because the class declares _till before _controller.
ShiftControlCenterSheet::ShiftControlCenterSheet(TillCollaborators till, QWidget* parent)
    : QWidget(parent)
    , _till(std::move(till))
    , _controller(_till.shift, _till.auth, _till.orders, _till.config)
{
    setObjectName(QStringLiteral("shiftControlCenterSheet"));
    // Both pages must be built before the signal is connected and _render runs, since _render
    // writes through label pointers that the _build methods set.
    _pages = new QStackedWidget(this);
    _pages->insertWidget(noShiftPage, _buildNoShift());
    _pages->insertWidget(shiftPage, _buildShiftPage());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_pages);
    connect(&_till.shift, &NotifierBase::changed, this, &ShiftControlCenterSheet::_render);
    _render();
    ShiftControlCenterController* controller = &_controller;
    // The sheet first shows the shift as the notifier already holds it; what this check changes
    // comes back through the changed signal.
    afterFirstFrame(this, source, [controller] { return checkShift(controller); });
}

QWidget* ShiftControlCenterSheet::makeCard(TillCollaborators till)
{
    auto* sheet = new ShiftControlCenterSheet(std::move(till));
    auto* card = new FluidModalContainer(FluidModalContainer::Parameters{
        .title = QStringLiteral("Till & Shift Control Center"),
        .subtitle = QString(),
        .leading = new IconView(QStringLiteral("point_of_sale"), 28, &KestroColorsExtension::success),
        .child = sheet,
        .width = width,
    });
    // Only now is the card among the sheet's parents, so only now can _setHeader find it. Without
    // this second call the heading would stay as given above until the next render, even with no
    // shift open.
    sheet->_render();
    return card;
}

QCoro::Task<> ShiftControlCenterSheet::show(QWidget* context, TillCollaborators till)
{
    QWidget* card = makeCard(std::move(till));
    // The modal's result is dropped, as the operations act on their dialogs' answers themselves.
    co_await FluidModalContainer::show<bool>(context, card);
}

// No label here is kept in a member: the page's texts are fixed, so _render only has to switch to
// it.
QWidget* ShiftControlCenterSheet::_buildNoShift()
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 24, 16, 24);
    column->setSpacing(12);
    column->addWidget(new IconView(QStringLiteral("point_of_sale"), 48, &KestroColorsExtension::textSecondary, page), 0,
                      Qt::AlignHCenter);
    auto* title = new ThemedLabel(QStringLiteral("No Active Till Shift"), AppTypography::titleMedium(),
                                  &KestroColorsExtension::textPrimary, page);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    auto* text =
        new ThemedLabel(TillClosed::notice, AppTypography::bodyMedium(), &KestroColorsExtension::textSecondary, page);
    text->setAlignment(Qt::AlignHCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    return page;
}

QWidget* ShiftControlCenterSheet::_buildShiftPage()
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(_buildShiftCard());

    // Made once, then shown or hidden by _render; while hidden it takes no room in the column.
    _warning = new KestroCard(KestroCard::Look::tinted(&KestroColorsExtension::warning), page);
    _warning->setObjectName(QStringLiteral("openOrdersWarning"));
    auto* warningRow = new QHBoxLayout(_warning);
    warningRow->setContentsMargins(14, 10, 14, 10);
    warningRow->addWidget(new IconView(QStringLiteral("warning"), 22, &KestroColorsExtension::warning, _warning));
    _warningText =
        new ThemedLabel(QString(), AppTypography::bodySmall(), &KestroColorsExtension::textPrimary, _warning);
    _warningText->setWordWrap(true);
    warningRow->addWidget(_warningText, 1);
    column->addWidget(_warning);

    column->addWidget(new ThemedLabel(QStringLiteral("Till Operations"), AppTypography::labelLarge(),
                                      &KestroColorsExtension::textSecondary, page));
    column->addWidget(_buildActionButton(QStringLiteral("Record Cash Drop (Paid In / Paid Out)"),
                                         QStringLiteral("Add change or record petty cash expenses"),
                                         QStringLiteral("currency_exchange"), &ShiftControlCenterSheet::_recordCashDrop,
                                         false));
    column->addWidget(_buildActionButton(
        QStringLiteral("View Mid-Shift X-Report"), QStringLiteral("Non-closing sales & tender breakdown (Manager PIN)"),
        QStringLiteral("receipt_long"), &ShiftControlCenterSheet::_showXReport, false));
    column->addWidget(_buildActionButton(QStringLiteral("Shift Handover to Incoming Cashier"),
                                         QStringLiteral("Transfer active tickets to incoming staff"),
                                         QStringLiteral("swap_horiz"), &ShiftControlCenterSheet::_handover, false));
    column->addWidget(_buildActionButton(QStringLiteral("End Shift & Reconcile Till (Z-Report)"),
                                         QStringLiteral("Perform physical blind count and finalize day"),
                                         QStringLiteral("lock_clock"), &ShiftControlCenterSheet::_endShift, true));
    return page;
}

// Leaves the name, time and figures empty; _render fills them from the controller's view.
QWidget* ShiftControlCenterSheet::_buildShiftCard()
{
    auto* card = new KestroCard(this);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(12);
    auto* top = new QHBoxLayout();
    top->setSpacing(12);
    top->addWidget(new IconView(QStringLiteral("account_circle"), 40, &KestroColorsExtension::accentStrong, card));
    auto* who = new QVBoxLayout();
    who->setSpacing(2);
    _cashier = new ThemedLabel(QString(), AppTypography::titleSmall().withWeight(700),
                               &KestroColorsExtension::textPrimary, card);
    _cashier->setObjectName(QStringLiteral("shiftCashierName"));
    who->addWidget(_cashier);
    _openedAt = new ThemedLabel(QString(), AppTypography::bodySmall(), &KestroColorsExtension::textSecondary, card);
    _openedAt->setObjectName(QStringLiteral("shiftOpenedAt"));
    who->addWidget(_openedAt);
    top->addLayout(who, 1);
    auto* open = new KestroBadge(QStringLiteral("TILL OPEN"), KestroBadgeVariant::success, card);
    open->setIcon(AppIcons::icon(QStringLiteral("circle")));
    top->addWidget(open, 0, Qt::AlignVCenter);
    column->addLayout(top);

    column->addWidget(new KestroDivider(Qt::Horizontal, card));

    auto* figures = new QWidget(card);
    auto* row = new QHBoxLayout(figures);
    row->setContentsMargins(0, 0, 0, 0);
    // _buildMetricCol sets the member passed as its second argument, so the names and the colour
    // below can only be given after these three calls.
    row->addWidget(_buildMetricCol(QStringLiteral("Total Orders"), _totalOrders), 1);
    row->addWidget(_buildMetricCol(QStringLiteral("Settled Orders"), _settledOrders), 1);
    row->addWidget(_buildMetricCol(QStringLiteral("Open Unpaid"), _openUnpaid), 1);
    _totalOrders->setObjectName(QStringLiteral("totalOrdersValue"));
    _settledOrders->setObjectName(QStringLiteral("settledOrdersValue"));
    // This colour stays, while the unpaid figure gets its colour from _render, which depends on
    // whether any order is open.
    _settledOrders->setColorRole(&KestroColorsExtension::success);
    _openUnpaid->setObjectName(QStringLiteral("openUnpaidValue"));
    auto* scroller = new QScrollArea(card);
    scroller->setFrameShape(QFrame::NoFrame);
    // The figures widen with the card; when it is narrower than their minimum width, the area
    // scrolls sideways instead of squeezing them.
    scroller->setWidgetResizable(true);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidget(figures);
    // The card's surface shows through: the figures sit on it, not on a panel of their own.
    scroller->viewport()->setAutoFillBackground(false);
    // setWidget has just turned this property on for the figures, so it has to be turned off after
    // that call, not before.
    figures->setAutoFillBackground(false);
    // With the vertical scroll bar off, the height is pinned to what the figures ask for plus 4
    // pixels: a hint of 40 gives 44.
    scroller->setFixedHeight(figures->sizeHint().height() + 4);
    column->addWidget(scroller);
    return card;
}

// Returns the column for the layout and hands its value label back through the reference to a
// pointer, so one method can fill three different members. The label belongs to the column widget,
// not to the caller.
QWidget* ShiftControlCenterSheet::_buildMetricCol(const QString& caption, ThemedLabel*& value)
{
    auto* metric = new QWidget(this);
    auto* column = new QVBoxLayout(metric);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(
        new ThemedLabel(caption, AppTypography::labelSmall(), &KestroColorsExtension::textSecondary, metric));
    value = new ThemedLabel(QString(), AppTypography::tabularPriceMedium().withWeight(700),
                            &KestroColorsExtension::textPrimary, metric);
    column->addWidget(value);
    return metric;
}

// Takes the operation as a pointer to a member, so that a click goes through _runOperation and its
// guard instead of starting the method directly.
QWidget* ShiftControlCenterSheet::_buildActionButton(const QString& title, const QString& subtitle, const QString& icon,
                                                     QCoro::Task<> (ShiftControlCenterSheet::*action)(),
                                                     bool isDestructive)
{
    auto* row = new TillOperationRow(title, subtitle, icon, isDestructive, this);
    // The number is read before the row is appended: the first row finds a size of 0 and becomes
    // tillOperation1, the fourth finds 3 and becomes tillOperation4. Moving or inserting a row in
    // _buildShiftPage therefore renames the rows after it.
    row->setObjectName(QStringLiteral("tillOperation%1").arg(_operations.size() + 1));
    connect(row, &QAbstractButton::clicked, this, [this, action] { runDetached(_runOperation(action), source); });
    _operations.append(row);
    return row;
}

// Brings the whole sheet in line with the notifier's state and _isRunning. It runs on changes of
// the notifier and on both sides of an operation, so it only copies values and can be repeated at
// will.
void ShiftControlCenterSheet::_render()
{
    const std::optional<ShiftSummary>& shift = _till.shift.state().activeShift;
    // Without a shift the method stops here. The shift page keeps its last texts behind the other
    // page, and the call that next shows it writes them anew.
    if (!shift) {
        _pages->setCurrentIndex(noShiftPage);
        _setHeader(QStringLiteral("Till Control Center"), std::nullopt);
        return;
    }
    const TillShiftView view = _controller.viewOf(*shift);
    _pages->setCurrentIndex(shiftPage);
    _setHeader(QStringLiteral("Till & Shift Control Center"), view.subtitle);
    _cashier->setText(view.cashierName);
    _openedAt->setText(view.openedAt);
    _totalOrders->setText(view.totalOrders);
    _settledOrders->setText(view.settledOrders);
    _openUnpaid->setText(view.openUnpaid);
    _openUnpaid->setColorRole(view.hasOpenUnpaid ? &KestroColorsExtension::warning
                                                 : &KestroColorsExtension::textSecondary);
    _warning->setVisible(view.warningBanner.has_value());
    _warningText->setText(view.warningBanner.value_or(QString()));
    // The notifier can change in the middle of an operation, as after the check in _endShift;
    // reading the flag here keeps such a render from enabling the rows too early.
    for (TillOperationRow* operation : _operations) {
        operation->setEnabled(!_isRunning);
    }
}

// Looks for the card by climbing the parents, since the sheet is built before the card and can
// stand without one; in that case nothing is done.
void ShiftControlCenterSheet::_setHeader(const QString& title, const std::optional<QString>& subtitle)
{
    // The card around the sheet carries the heading; it follows the shift shown.
    QWidget* card = parentWidget();
    while (card != nullptr && qobject_cast<FluidModalContainer*>(card) == nullptr) {
        card = card->parentWidget();
    }
    if (card == nullptr) {
        return;
    }
    // The labels are found by object name, so these names must match the ones the card gives them;
    // a name that is not found is passed over silently.
    if (auto* titleLabel = card->findChild<QLabel*>(QStringLiteral("kestroModalTitle"))) {
        titleLabel->setText(title);
    }
    if (auto* subtitleLabel = card->findChild<QLabel*>(QStringLiteral("kestroModalSubtitle"))) {
        // No subtitle means no shift: the line is hidden, not merely emptied, and the icon below
        // follows the same rule.
        subtitleLabel->setText(subtitle.value_or(QString()));
        subtitleLabel->setVisible(subtitle.has_value());
    }
    if (auto* leading = card->findChild<IconView*>()) {
        leading->setVisible(subtitle.has_value());
    }
}

// Gives a copy, so an operation keeps the figures it started with while the notifier moves on.
// With no active shift it is a default ShiftSummary, not a failure.
ShiftSummary ShiftControlCenterSheet::_shownShift() const
{
    return _till.shift.state().activeShift.value_or(ShiftSummary{});
}

QCoro::Task<> ShiftControlCenterSheet::_runOperation(QCoro::Task<> (ShiftControlCenterSheet::*action)())
{
    // One operation at a time: a second tap while a dialog of the first is
    // still coming up must not start another.
    if (_isRunning) {
        co_return;
    }
    // Taken before the action runs: _recordCashDrop and some steps of _follow close the sheet's
    // own route, so the sheet may be gone when the action returns, and the flag must not be
    // written then.
    const QPointer<ShiftControlCenterSheet> self(this);
    _isRunning = true;
    _render();
    try {
        co_await (this->*action)();
    } catch (...) {
        // The flag is cleared before the error goes on to the detached runner; otherwise one
        // failed operation would leave the rows disabled for as long as the sheet lives.
        if (self) {
            _isRunning = false;
            _render();
        }
        throw;
    }
    if (self) {
        _isRunning = false;
        _render();
    }
}

// Without a result from the dialog the sheet stays open; with one it closes, and the message and
// the new check follow.
QCoro::Task<> ShiftControlCenterSheet::_recordCashDrop()
{
    const QPointer<ShiftControlCenterSheet> self(this);
    // The navigator and the collaborators are taken up front, because the message and the check
    // come after the route has closed, when the sheet can no longer be relied on to provide them.
    const QPointer<Navigator> navigator = Navigator::rootOf(this);
    const TillCollaborators till = _till;
    const std::optional<CashDropResult> result = co_await CashDropDialog::show(this, till);
    if (!result || !self || !Route::isMounted(self)) {
        co_return;
    }
    closeRouteOf(this);
    const QString message =
        result->message.isEmpty() ? QStringLiteral("Cash movement recorded successfully.") : result->message;
    if (navigator) {
        SnackBar::showMessage(navigator, till.clock, message, SnackBarKind::success);
    }
    // Detached, so the operation ends without waiting for the new figures.
    runDetached(till.shift.checkCurrentShift(), source);
}

QCoro::Task<> ShiftControlCenterSheet::_showXReport()
{
    const QPointer<ShiftControlCenterSheet> self(this);
    // The pointer lives in the coroutine's frame, which keeps the authoriser alive while its
    // answer is awaited.
    const std::unique_ptr<ManagerAuthoriser> manager = _till.managerAuthoriser(this);
    const QString description = ShiftControlCenterController::xReportDescription(_shownShift().id);
    const std::optional<QString> pin = co_await manager->pinFor(description, QStringLiteral("x_report_view"));
    if (!pin || !self || !Route::isMounted(self)) {
        co_return;
    }
    // A second wait, so the sheet is checked once more after it: it may have closed since the PIN
    // was entered.
    const XReportOutcome outcome = co_await _controller.fetchXReport(*pin);
    if (!self || !Route::isMounted(self)) {
        co_return;
    }
    // XReportNone matches neither branch and shows nothing. The dialog is detached, so the
    // operation ends here and the rows are enabled again while the report may still be open.
    if (const XReportData* report = std::get_if<XReportData>(&outcome)) {
        runDetached(XReportDialog::show(this, *report, _till), source);
    } else if (const XReportFailure* failure = std::get_if<XReportFailure>(&outcome)) {
        SnackBar::showMessage(this, _till.clock, failure->notice, SnackBarKind::danger);
    }
}

// Asks the resolution dialog even when no order is unpaid, whereas _endShift consults
// needsResolution first.
QCoro::Task<> ShiftControlCenterSheet::_handover()
{
    const QPointer<ShiftControlCenterSheet> self(this);
    // One copy serves both the dialog and nextStep: if 3 orders were unsettled when the dialog
    // opened, the step is chosen for 3, even if the notifier has changed meanwhile.
    const ShiftSummary shift = _shownShift();
    const std::optional<ShiftResolutionAction> outcome =
        co_await ShiftResolutionDialog::show(this, _till, shift.unsettledCount, shift.unsettledTotal);
    if (!self || !Route::isMounted(self)) {
        co_return;
    }
    _follow(ShiftControlCenterController::nextStep(TillOperation::handover, shift.unsettledCount, outcome));
}

// Checks the shift before anything else, because the fresh unsettled count decides whether the
// resolution dialog comes up at all.
QCoro::Task<> ShiftControlCenterSheet::_endShift()
{
    const QPointer<ShiftControlCenterSheet> self(this);
    const ShiftSummary builtWith = _shownShift();
    co_await _controller.checkShift();
    if (!self || !Route::isMounted(self)) {
        co_return;
    }
    // If the check leaves no active shift in the state, the copy taken before it stands in, so the
    // count and total come from the shift last shown and not from an empty summary.
    const ShiftSummary shift = _till.shift.state().activeShift.value_or(builtWith);
    // Stays empty when no dialog is needed, and nextStep receives it that way.
    std::optional<ShiftResolutionAction> outcome;
    if (ShiftControlCenterController::needsResolution(TillOperation::endOfShift, shift.unsettledCount)) {
        outcome = co_await ShiftResolutionDialog::show(this, _till, shift.unsettledCount, shift.unsettledTotal);
        if (!self || !Route::isMounted(self)) {
            co_return;
        }
    }
    // Asks for the shift again once orders were wasted, before moving on. The local copy does not
    // follow: if the dialog was shown for 2 orders, nextStep still gets 2 together with the wasted
    // answer.
    if (outcome == ShiftResolutionAction::wasted) {
        co_await _controller.checkShift();
        if (!self || !Route::isMounted(self)) {
            co_return;
        }
    }
    _follow(ShiftControlCenterController::nextStep(TillOperation::endOfShift, shift.unsettledCount, outcome));
}

void ShiftControlCenterSheet::_follow(TillNextStep step)
{
    // Comes before the navigator is looked up, so the lock or the hub's filter is applied even
    // without one, and the filter is in place before the orders screen is made.
    _controller.prepare(step);
    Navigator* navigator = Navigator::rootOf(this);
    if (navigator == nullptr) {
        return;
    }
    // Copied because two of the branches close the sheet's route and go on using the
    // collaborators; the navigator was fetched above for the same reason.
    const TillCollaborators till = _till;
    switch (step) {
    case TillNextStep::refreshAndStay:
        runDetached(till.shift.checkCurrentShift(), source);
        break;
    case TillNextStep::lockToPinPad:
        till.showPinPadOnly(*navigator);
        SnackBar::showMessage(navigator, till.clock,
                              QStringLiteral("Shift transferred successfully. Incoming cashier, please enter PIN."),
                              SnackBarKind::success);
        break;
    case TillNextStep::ordersHub:
        // The sheet goes first, so that the orders page is not pushed on top of it.
        closeRouteOf(this);
        navigator->push(new PageRoute(till.makeOrdersScreen()));
        break;
    case TillNextStep::blindCount:
        // Not awaited: the count lives on the navigator, past this sheet.
        closeRouteOf(this);
        runDetached(BlindCountSheet::show(navigator, till), source);
        break;
    }
}
