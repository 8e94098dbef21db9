/*
 * Builds the dialog from a summary of the open orders, two tabs and two places for errors, and
 * leaves every decision about a handover or waste close to the controller. Clicks go to the
 * controller, its state changes come back through the changed signal, and _render redraws the
 * widgets that depend on them. The dialog closes its route with a ShiftResolutionAction when an
 * action succeeds or the settle button is clicked. The two action handlers are coroutines, so they
 * check that the dialog still exists before they touch it after a wait.
 */
#include "pos/presentation/screens/shift/shift_resolution_dialog.h"

#include "core/controls/icon_view.h"
#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_card.h"
#include "core/controls/kestro_segmented_choice.h"
#include "core/controls/kestro_text_button.h"
#include "core/controls/kestro_text_field.h"
#include "core/controls/staff_avatar_switcher.h"
#include "core/controls/themed_label.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "pos/presentation/components/error_box.h"
#include "pos/presentation/screens/shift/dismiss_lock.h"
#include "pos/presentation/screens/shift/till_dialog_footer.h"
#include "pos/providers/auth_notifier.h"
#include "pos/services/manager_authoriser.h"
#include "ui/fluid_modal_container.h"
#include "ui/route.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

ThemedLabel* caption(const QString& text, QWidget* parent)
{
    return new ThemedLabel(text, AppTypography::labelMedium(), &KestroColorsExtension::textSecondary, parent);
}

// For texts that may run longer than the dialog is wide, such as error messages and the waste
// warning; caption leaves wrapping alone.
ThemedLabel* wrapped(const QString& text, TextStyle style, KestroColorRole role, QWidget* parent)
{
    auto* label = new ThemedLabel(text, std::move(style), role, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

// The controller is built from _till, not from the till parameter, which has been moved from by
// then. _till must therefore stay declared before _controller, since members are initialised in
// declaration order.
ShiftResolutionDialog::ShiftResolutionDialog(TillCollaborators till, qint64 openOrders, double balanceDue,
                                             QWidget* parent)
    : QWidget(parent)
    , _till(std::move(till))
    , _controller(new ShiftResolutionController(_till.shift, _till.auth, openOrders, balanceDue, this))
    , _dismissLock(new DismissLock(this))
{
    setObjectName(QStringLiteral("shiftResolutionDialog"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(_buildSummary());
    // The same error text is shown here above the tabs and again in _errorBelow under them;
    // _render fills both.
    _errorAbove = new ErrorBox(this);
    _errorAbove->setObjectName(QStringLiteral("resolutionErrorBox"));
    column->addWidget(_errorAbove);

    auto* tabs = new KestroSegmentedChoice(
        {{QStringLiteral("Handover to Incoming Staff"), QString(), QStringLiteral("resolutionTabHandover")},
         {QStringLiteral("Void as Waste & Close (Supervisor)"), QString(), QStringLiteral("resolutionTabWaste")}},
        this);
    tabs->setObjectName(QStringLiteral("resolutionTabs"));
    tabs->setLook(KestroSegmentedChoice::Look::tabs);
    // Index 0 is the handover tab, matching the page that is current in the stack once it is
    // filled.
    tabs->setSelected(0);
    column->addWidget(tabs);
    auto* tabArea = new QStackedWidget(this);
    tabArea->setObjectName(QStringLiteral("resolutionTabArea"));
    // One fixed height for both pages, so switching tabs does not resize the dialog.
    tabArea->setFixedHeight(tabAreaHeight);
    tabArea->addWidget(_buildHandoverTab());
    tabArea->addWidget(_buildWasteTab());
    // The chosen index is used directly as the page number, so the order of the tab labels and the
    // order of the addWidget calls must stay the same.
    connect(tabs, &KestroSegmentedChoice::chosen, this, [tabs, tabArea](int index) {
        tabs->setSelected(index);
        tabArea->setCurrentIndex(index);
    });
    column->addWidget(tabArea);

    _errorBelow = wrapped(QString(), AppTypography::bodySmall(), &KestroColorsExtension::danger, this);
    _errorBelow->setObjectName(QStringLiteral("resolutionErrorLine"));
    column->addWidget(_errorBelow);

    connect(_controller, &NotifierBase::changed, this, &ShiftResolutionDialog::_render);
    // The candidates come from the auth state, so a change there must redraw the list even when
    // the controller's own state has not moved.
    connect(&_till.auth, &NotifierBase::changed, this, &ShiftResolutionDialog::_render);
    // Runs after all widgets exist, because a state change leads to _render, which uses them
    // without null checks. The explicit _render that follows is still needed: with no candidates
    // nothing is selected, and the empty-list text and button states would otherwise not be set.
    _controller->selectFirstCandidate();
    _render();
}

// The dialog is created without a parent and passed to the container as its child; the heading and
// warning icon belong to the container, not to the dialog.
QWidget* ShiftResolutionDialog::makeCard(TillCollaborators till, qint64 openOrders, double balanceDue)
{
    auto* dialog = new ShiftResolutionDialog(std::move(till), openOrders, balanceDue);
    return new FluidModalContainer(FluidModalContainer::Parameters{
        .title = QStringLiteral("Shift Close Blocked"),
        .subtitle = QStringLiteral("Active tickets must be settled or transferred before closing register"),
        .leading = new IconView(QStringLiteral("warning"), 28, &KestroColorsExtension::warning),
        .child = dialog,
        .width = width,
    });
}

// The result is the action that _closeWith gave to the route.
QCoro::Task<std::optional<ShiftResolutionAction>> ShiftResolutionDialog::show(QWidget* context, TillCollaborators till,
                                                                              qint64 openOrders, double balanceDue)
{
    QWidget* card = makeCard(std::move(till), openOrders, balanceDue);
    co_return co_await FluidModalContainer::show<ShiftResolutionAction>(context, card);
}

// Count and balance are written once, here. They come from the values given to the constructor,
// and _render does not refresh them.
QWidget* ShiftResolutionDialog::_buildSummary()
{
    auto* box = new KestroCard(KestroCard::Look::tinted(&KestroColorsExtension::warning), this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    // The strong accent: the warning's own colour does not stand out on its tint.
    row->addWidget(new IconView(QStringLiteral("receipt"), 28, &KestroColorsExtension::accentStrong, box));
    auto* lines = new QVBoxLayout();
    lines->setSpacing(2);
    auto* count = new ThemedLabel(_controller->countLine(), AppTypography::titleSmall().withWeight(700),
                                  &KestroColorsExtension::textPrimary, box);
    count->setObjectName(QStringLiteral("openOrdersLine"));
    lines->addWidget(count);
    lines->addWidget(new ThemedLabel(_controller->balanceLine(), AppTypography::bodyMedium(),
                                     &KestroColorsExtension::textSecondary, box));
    row->addLayout(lines, 1);
    _settle = new KestroTextButton(QStringLiteral("Settle in Hub"), &KestroColorsExtension::accent,
                                   QStringLiteral("open_in_new"), box);
    _settle->setObjectName(QStringLiteral("settleInHubButton"));
    // Settling needs no work from the controller: the dialog just closes with this action and
    // leaves the rest to whoever awaited show.
    connect(_settle, &QAbstractButton::clicked, this, [this] { _closeWith(ShiftResolutionAction::settled); });
    row->addWidget(_settle);
    return box;
}

QWidget* ShiftResolutionDialog::_buildHandoverTab()
{
    auto* tab = new QWidget(this);
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    column->addWidget(caption(QStringLiteral("Incoming Cashier"), tab));
    // Starts empty with nobody selected; _render supplies the staff and the selection. A tap only
    // changes the controller's state, and the highlight follows from that.
    _candidates = new StaffAvatarSwitcher(
        {}, std::nullopt, [this](const StaffUser& member) { _controller->selectIncoming(member); }, tab);
    _candidates->setObjectName(QStringLiteral("incomingStaffSwitcher"));
    column->addWidget(_candidates);
    // Built alongside the switcher at all times; _render shows exactly one of the two, depending
    // on whether there are candidates.
    _noCandidates =
        wrapped(QStringLiteral("No other authorized staff found. You can settle orders directly in the Orders Hub."),
                AppTypography::bodyMedium(), &KestroColorsExtension::textSecondary, tab);
    column->addWidget(_noCandidates);
    column->addWidget(caption(QStringLiteral("Incoming Staff PIN (4–6 digits)"), tab));
    _pinField = new KestroTextField(tab);
    _pinField->setObjectName(QStringLiteral("incomingPinField"));
    _pinField->setHint(QStringLiteral("Enter 4 to 6-digit PIN"));
    _pinField->setPrefixIcon(AppIcons::icon(QStringLiteral("pin")));
    _pinField->setObscureText(true);
    _pinField->setKeyboardType(KestroTextField::KeyboardType::number);
    column->addWidget(_pinField);
    // Takes up the spare height of the fixed tab area, which keeps the button at the bottom edge.
    column->addStretch(1);
    _handoverButton = new KestroAsyncButton(QStringLiteral("Transfer Orders & Handover Till"), tab);
    _handoverButton->setObjectName(QStringLiteral("handoverButton"));
    _handoverButton->setExpanded(true);
    _handoverButton->setOnPressed([this] { return _handleHandover(); });
    column->addWidget(_handoverButton);
    return tab;
}

QWidget* ShiftResolutionDialog::_buildWasteTab()
{
    auto* tab = new QWidget(this);
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    column->addWidget(wrapped(QStringLiteral("Void Remaining Orders as Kitchen Waste"),
                              AppTypography::titleSmall().withWeight(700), &KestroColorsExtension::danger, tab));
    column->addWidget(wrapped(QStringLiteral("Use this if guests walked out or store is closing with abandoned "
                                             "orders. Food will NOT be restocked into inventory."),
                              AppTypography::bodySmall(), &KestroColorsExtension::textSecondary, tab));
    column->addWidget(caption(QStringLiteral("Audit Reason Note"), tab));
    _noteField = new KestroTextField(tab);
    _noteField->setObjectName(QStringLiteral("wasteNoteField"));
    _noteField->setHint(QStringLiteral("e.g., Table 4 walked out without paying"));
    // Prefilled, so the controller's check for an empty note stops the close only when the user
    // has cleared the field.
    _noteField->setText(ShiftResolutionController::initialWasteNote);
    column->addWidget(_noteField);
    column->addStretch(1);
    _wasteButton = new KestroAsyncButton(QStringLiteral("Void Orders as Waste (Requires Manager PIN)"), tab);
    _wasteButton->setObjectName(QStringLiteral("wasteCloseButton"));
    _wasteButton->setVariant(KestroButtonVariant::danger);
    _wasteButton->setExpanded(true);
    _wasteButton->setOnPressed([this] { return _handleWasteClose(); });
    column->addWidget(_wasteButton);
    return tab;
}

// Sets every changing widget from the current state on each call, so it can run at any time after
// construction and in any order with other changes.
void ShiftResolutionDialog::_render()
{
    const ShiftResolutionState& state = _controller->state();
    const QList<StaffUser> candidates = _controller->candidates();
    _candidates->setStaff(candidates);
    _candidates->setSelected(state.incoming);
    _candidates->setVisible(!candidates.isEmpty());
    _noCandidates->setVisible(candidates.isEmpty());
    _handoverButton->setLoading(state.isHandingOver);
    // Blocked without candidates or during a waste close. Its own handover does not disable it
    // here but shows as loading; the waste button mirrors this.
    _handoverButton->setEnabled(!candidates.isEmpty() && !state.isWasting);
    _wasteButton->setLoading(state.isWasting);
    _wasteButton->setEnabled(!state.isHandingOver);
    _settle->setEnabled(!state.isBusy());
    // Held for as long as either action is in flight and released by the same redraw that shows a
    // failure.
    _dismissLock->setHeld(state.isBusy());
    _errorAbove->setMessage(state.errorText.value_or(QString()));
    _errorBelow->setText(state.errorText.value_or(QString()));
    _errorBelow->setVisible(state.errorText.has_value());
}

void ShiftResolutionDialog::_closeWith(ShiftResolutionAction action)
{
    closeRouteOf(this, action);
}

// The guard pointer is taken before the wait because the dialog may be destroyed during it;
// QPointer then reads as null. It is tested before the route check, so nothing of a destroyed
// dialog is used. On failure there is nothing to do here, since the controller's state already
// carries the error.
QCoro::Task<> ShiftResolutionDialog::_handleHandover()
{
    const QPointer<ShiftResolutionDialog> self(this);
    const bool isHandedOver = co_await _controller->handover(_pinField->text());
    if (isHandedOver && self && Route::isMounted(self)) {
        _closeWith(ShiftResolutionAction::handedOver);
    }
}

QCoro::Task<> ShiftResolutionDialog::_handleWasteClose()
{
    const QPointer<ShiftResolutionDialog> self(this);
    // Owned by this coroutine's frame, because wasteClose takes the authoriser by reference and
    // uses it across a wait; it must live until that call has finished.
    const std::unique_ptr<ManagerAuthoriser> manager = _till.managerAuthoriser(this);
    const bool isClosed = co_await _controller->wasteClose(_noteField->text(), *manager);
    if (isClosed && self && Route::isMounted(self)) {
        _closeWith(ShiftResolutionAction::wasted);
    }
}
