/*
 * Lays out the cash count and ties its widgets to the controller: the counter feeds totals in, and
 * each change of state runs _render, which brings the buttons, the error and the dismiss lock up
 * to date. The close button runs _handleCloseShift, which closes the sheet with true once the
 * shift is closed and starts the Z-report or the return to the PIN pad. show takes a missing value
 * as a dismissal and then checks by itself whether the shift has ended.
 */
#include "pos/presentation/screens/shift/blind_count_sheet.h"

#include "core/controls/icon_view.h"
#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_card.h"
#include "core/controls/kestro_text_button.h"
#include "core/controls/themed_label.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/utils/detached_task.h"
#include "pos/presentation/components/error_box.h"
#include "pos/presentation/screens/shift/denomination_counter.h"
#include "pos/presentation/screens/shift/dismiss_lock.h"
#include "pos/presentation/screens/shift/register_lock.h"
#include "pos/presentation/screens/shift/till_closed.h"
#include "pos/presentation/screens/shift/till_dialog_footer.h"
#include "pos/presentation/screens/shift/z_report_dialog.h"
#include "pos/providers/shift_notifier.h"
#include "pos/services/manager_authoriser.h"
#include "ui/fluid_modal_container.h"
#include "ui/navigator.h"
#include "ui/route.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace {

const QString source = QStringLiteral("BlindCountSheet");

} // namespace

// The controller takes the shift from the _till member, not from the moved parameter, so _till
// must stay declared before _controller.
BlindCountSheet::BlindCountSheet(TillCollaborators till, QWidget* parent)
    : QWidget(parent)
    , _till(std::move(till))
    , _controller(new BlindCountController(_till.shift, this))
    , _dismissLock(new DismissLock(this))
{
    setObjectName(QStringLiteral("blindCountSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(_buildNotice());
    BlindCountController* controller = _controller;
    // The first callback brings only a total, so the breakdown already in the state is handed back
    // unchanged; the second brings both.
    _counter = new DenominationCounter(
        [controller](double total) { controller->takeCount(total, controller->state().denominations); },
        [controller](double total, const Json& counts) { controller->takeCount(total, counts); },
        DenominationCount::standardItems(), this);
    column->addWidget(_counter);
    _error = new ErrorBox(this);
    _error->setObjectName(QStringLiteral("blindCountError"));
    // The centred card keeps its height, so a failure moves none of its keys.
    _error->keepPlace();
    column->addWidget(_error);
    // Creates the two buttons that _render writes to, so it must come before the first _render.
    _footer = _buildFooter();
    connect(_controller, &NotifierBase::changed, this, &BlindCountSheet::_render);
    // Called by hand once, because the signal only reports later changes and the button has no
    // label yet.
    _render();
}

QWidget* BlindCountSheet::makeCard(TillCollaborators till)
{
    // The footer exists as soon as the constructor returns. The container places it apart from the
    // sheet, though its close button still calls into the sheet.
    auto* sheet = new BlindCountSheet(std::move(till));
    return new FluidModalContainer(FluidModalContainer::Parameters{
        .title = QStringLiteral("Physical Cash Blind Count"),
        .subtitle = QStringLiteral("Count cash drawer notes & coins to reconcile shift"),
        .leading = new IconView(QStringLiteral("calculate"), 28, &KestroColorsExtension::accentStrong),
        .child = sheet,
        .footer = sheet->_footer,
        .width = width,
    });
}

QCoro::Task<> BlindCountSheet::show(QWidget* context, TillCollaborators till)
{
    const QPointer<Navigator> navigator = Navigator::rootOf(context);
    // Taken before the card is shown, while the top route is still the screen underneath. The
    // guarded pointers turn null if the navigator or route is destroyed during the wait.
    const QPointer<Route> beneath = navigator ? navigator->topRoute() : nullptr;
    QWidget* card = makeCard(till);
    // Holds true when _handleCloseShift closed the sheet and has taken over what follows;
    // otherwise it is empty.
    const std::optional<bool> hasLedOn = co_await FluidModalContainer::show<bool>(context, card);
    // Dismissed over a register whose shift has ended already (a waste close
    // ends it at once): the register must not go on selling in no shift. A
    // register cleared away meanwhile is left as it is.
    if (!hasLedOn && Route::isMounted(beneath) && TillClosed::holds(till.shift.state())) {
        co_await lockRegisterToPinPad(till, navigator, closedWithoutReportNotice);
    }
}

QWidget* BlindCountSheet::_buildNotice()
{
    auto* notice = new KestroCard(KestroCard::Look::tinted(&KestroColorsExtension::accent), this);
    auto* row = new QHBoxLayout(notice);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    row->addWidget(new IconView(QStringLiteral("visibility_off"), 22, &KestroColorsExtension::accentStrong, notice));
    auto* text = new ThemedLabel(
        QStringLiteral("Blind Count Active: System expected drawer total is hidden for financial auditing."),
        AppTypography::bodySmall(), &KestroColorsExtension::textPrimary, notice);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    return notice;
}

QWidget* BlindCountSheet::_buildFooter()
{
    _cancelButton = makeCancelButton(this, QStringLiteral("blindCountCancelButton"));
    // Created without text; _render fills in the label with the counted total.
    _closeButton = new KestroAsyncButton(QString());
    _closeButton->setObjectName(QStringLiteral("reconcileCloseButton"));
    _closeButton->setIcon(AppIcons::icon(QStringLiteral("check")));
    _closeButton->setOnPressed([this] { return _handleCloseShift(); });
    return makeTillFooter(nullptr, {_cancelButton, _closeButton});
}

void BlindCountSheet::_render()
{
    // Everything shown is derived from the state alone, so running this again is harmless. No
    // message becomes an empty text.
    const BlindCountState& state = _controller->state();
    _closeButton->setText(_controller->buttonLabel());
    _closeButton->setLoading(state.isBusy);
    _error->setMessage(state.errorMessage.value_or(QString()));
    _dismissLock->setHeld(state.isBusy);
    // Cancel stays with the lock: nothing may close the sheet while the close runs.
    _cancelButton->setEnabled(!state.isBusy);
}

QCoro::Task<> BlindCountSheet::_handleCloseShift()
{
    // The sheet may be destroyed while the close is awaited, so this guard is tested before any
    // member is used again.
    const QPointer<BlindCountSheet> self(this);
    // Owned by this coroutine for the whole close, because closeShift only borrows it.
    const std::unique_ptr<ManagerAuthoriser> manager = _till.managerAuthoriser(this);
    const BlindCountOutcome outcome = co_await _controller->closeShift(*manager);
    // On BlindCountStays the message is already on screen through _render, so the sheet simply
    // remains open.
    if (!self || !Route::isMounted(self) || std::holds_alternative<BlindCountStays>(outcome)) {
        co_return;
    }
    // The navigator and the collaborators are copied out before the route closes, since the sheet
    // may go with it; no member is touched after that.
    const QPointer<Navigator> navigator = Navigator::rootOf(this);
    const TillCollaborators till = _till;
    closeRouteOf(this, true);
    if (!navigator) {
        co_return;
    }
    // What follows runs detached, so this handler does not wait for a dialog that outlasts the
    // sheet.
    if (const ZReportData* report = std::get_if<ZReportData>(&outcome)) {
        runDetached(ZReportDialog::show(navigator, *report, till), source);
    } else {
        runDetached(lockRegisterToPinPad(till, navigator, closedWithoutReportNotice), source);
    }
}
