/*
 * Shows the supervisor consent card and hands its outcome back to the awaiting caller. Each static
 * entry point builds a request, opens the dialog through _open and narrows the completion to its
 * own return type. The constructor builds three stacked views once; from then on the controller
 * holds the state, keys, pad and buttons report to it, and its changed signal makes _render copy
 * the state into the widgets. Its finished signal leads to _close, which completes the route with
 * the result.
 */
#include "pos/presentation/components/manager_pin_dialog.h"

#include "core/controls/elided_label.h"
#include "core/controls/icon_view.h"
#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_badge.h"
#include "core/controls/kestro_numeric_pad.h"
#include "core/controls/kestro_pin_dots.h"
#include "core/controls/themed_label.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/utils/detached_task.h"
#include "core/utils/immediate_task.h"
#include "pos/presentation/components/kept_lines.h"
#include "pos/presentation/components/page_scroll_area.h"
#include "ui/dialog_route.h"
#include "ui/first_frame.h"
#include "ui/route.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

const QString source = QStringLiteral("ManagerPinDialog");
constexpr int padding = 16;
constexpr double cornerRadius = 20;

ThemedLabel* text(const QString& value, TextStyle style, KestroColorRole color, const char* objectName, QWidget* parent)
{
    auto* label = new ThemedLabel(value, std::move(style), color, parent);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The caller's description, cut to `maxLines` lines of the card's width
// however long it runs: it never widens the card.
ElidedLabel* description(const QString& value, TextStyle style, int maxLines, const char* objectName, QWidget* parent)
{
    auto* label = new ElidedLabel(value, std::move(style), &KestroColorsExtension::textSecondary, maxLines, parent);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QWidget* symbolBadge(const QString& icon, KestroColorRole color, QWidget* parent)
{
    auto* symbol = new IconView(icon, 32, color, parent);
    symbol->setFixedSize(56, 56);
    return symbol;
}

KestroAsyncButton* button(const QString& label, KestroButtonVariant variant, const char* objectName, QWidget* parent)
{
    auto* created = new KestroAsyncButton(label, parent);
    created->setObjectName(QString::fromLatin1(objectName));
    created->setVariant(variant);
    created->setExpanded(true);
    return created;
}

QVBoxLayout* column(QWidget* view)
{
    auto* layout = new QVBoxLayout(view);
    // The card's own layout already pads the content, so the views add no margins.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    return layout;
}

// A manager named Ana with the role cashier reads "A   Ana  ·  CASHIER". An empty name gives the
// initial M and an empty role reads MANAGER. The three values are filled in with one arg call, so
// a percent sign followed by a digit in a name is not taken for a placeholder.
QString managerTileText(const StaffUser& manager)
{
    const QString initial = manager.name.isEmpty() ? QStringLiteral("M") : manager.name.left(1).toUpper();
    const QString role = manager.role.isEmpty() ? QStringLiteral("MANAGER") : manager.role.toUpper();
    return QStringLiteral("%1   %2  ·  %3").arg(initial, manager.name, role);
}

} // namespace

ManagerPinDialog::ManagerPinDialog(ManagerPinDialogController::Request request,
                                   const ManagerPinDialogServices& services, QWidget* parent)
    : KestroDialogFrame({.radius = cornerRadius}, parent)
    , _controller(std::move(request), services.auth, services.session, services.settings, services.connectivity,
                  services.clock)
{
    setObjectName(QStringLiteral("managerPinDialog"));
    setMaximumWidth(maxWidth);
    // Without a focus policy that accepts focus, a click on the card could not bring the keyboard
    // back to keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);

    auto* content = new QWidget(this);
    _views = new QStackedLayout(content);
    // The order of these three pages must match the numeric values of viewMode, because _render
    // casts that value straight to a page index.
    _views->addWidget(_buildPinEntryView());
    _views->addWidget(_buildSelectManagerView());
    _views->addWidget(_buildWaitingRemoteApprovalView());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding - 8);
    QScrollArea* scroll = pageScrollArea(content, this);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(scroll);

    connect(&_controller, &NotifierBase::changed, this, &ManagerPinDialog::_render);
    connect(&_controller, &ManagerPinDialogController::finished, this, &ManagerPinDialog::_close);
    // Fills the widgets from the controller's initial state, since the signal only reports later
    // changes. It has to follow the three build calls, as it uses the widgets they create without
    // checking for null.
    _render();
    // Keys go to the dialog from its first frame on, whichever key has focus.
    afterFirstFrame(this, source, [this] { return runAtOnce([this] { setFocus(Qt::OtherFocusReason); }); });
}

QCoro::Task<bool> ManagerPinDialog::show(QWidget* context, ManagerPinDialogServices services, QString description,
                                         QString actionType, double impactAmount)
{
    ManagerPinDialogController::Request request{std::move(description), std::move(actionType), impactAmount, false};
    const std::optional<ManagerPinCompletion> completion = co_await _open(context, services, std::move(request));
    co_return ManagerPinCompletions::approvedOf(completion);
}

QCoro::Task<std::optional<QString>> ManagerPinDialog::showForPin(QWidget* context, ManagerPinDialogServices services,
                                                                 QString description, QString actionType,
                                                                 double impactAmount)
{
    // The final true asks for the PIN itself as the outcome; the other two entry points pass false
    // and get by with a record or a flag.
    ManagerPinDialogController::Request request{std::move(description), std::move(actionType), impactAmount, true};
    const std::optional<ManagerPinCompletion> completion = co_await _open(context, services, std::move(request));
    co_return ManagerPinCompletions::pinOf(completion);
}

QCoro::Task<std::optional<ManagerAuthorizationResult>> ManagerPinDialog::showForAuth(QWidget* context,
                                                                                     ManagerPinDialogServices services,
                                                                                     QString description,
                                                                                     double impactAmount)
{
    // This entry point takes no action type from its caller, so its requests all carry this one.
    ManagerPinDialogController::Request request{std::move(description), QStringLiteral("discount_tier1_override"),
                                                impactAmount, false};
    const std::optional<ManagerPinCompletion> completion = co_await _open(context, services, std::move(request));
    co_return ManagerPinCompletions::authorisationOf(completion);
}

// The parameters are taken by value so that they live in the coroutine while the dialog is open,
// even if the caller's own copies are gone. That does not cover the objects services refers to,
// which the caller has to keep alive.
QCoro::Task<std::optional<ManagerPinCompletion>> ManagerPinDialog::_open(QWidget* context,
                                                                         ManagerPinDialogServices services,
                                                                         ManagerPinDialogController::Request request)
{
    auto* dialog = new ManagerPinDialog(std::move(request), services);
    // Named first: a temporary inside a co_await is destroyed twice under GCC 12.
    DialogOptions options = dialogOptions();
    co_return co_await showDialog<ManagerPinCompletion>(context, dialog, std::move(options));
}

DialogOptions ManagerPinDialog::dialogOptions()
{
    // The radius is the one given to the frame in the constructor, so change both through the
    // shared constant.
    return DialogOptions{.barrierDismissible = false, .barrierColor = std::nullopt, .cornerRadius = cornerRadius};
}

// Asks for the full card width and the height the content needs at exactly that width.
QSize ManagerPinDialog::sizeHint() const
{
    return {maxWidth, heightForWidth(maxWidth)};
}

// Announces that the height depends on the width, so that a layout asks heightForWidth instead of
// relying on a single size hint.
bool ManagerPinDialog::hasHeightForWidth() const
{
    return true;
}

int ManagerPinDialog::heightForWidth(int width) const
{
    // As high as the whole view in that width, where its description and
    // messages wrap (the route keeps it inside the window, where the view then
    // scrolls).
    const QMargins margins = layout()->contentsMargins();
    const QWidget* content = _views->parentWidget();
    // At a width of 380 the side margins of 16 leave 348 for the content. The margins of 16 above
    // and 8 below then add 24, so content 400 high makes a card of 424.
    const int contentWidth = width - margins.left() - margins.right();
    // A stacked layout answers with the height of its tallest page, so the result does not depend
    // on which view is current.
    const int contentHeight =
        content->hasHeightForWidth() ? content->heightForWidth(contentWidth) : content->sizeHint().height();
    return margins.top() + margins.bottom() + contentHeight;
}

// The controller sees each key first and says whether it used it. The rest goes to the base
// handler, which leaves the event unaccepted for the parent. The auto-repeat flag is passed along
// so that the controller can tell a held key from a new press.
void ManagerPinDialog::keyPressEvent(QKeyEvent* event)
{
    if (_controller.handleKey(event->key(), event->text(), event->isAutoRepeat())) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

QWidget* ManagerPinDialog::_buildPinEntryView()
{
    // Created without a parent: the stacked layout takes the view over when the constructor adds
    // it. The same holds for the other two views.
    auto* view = new QWidget();
    view->setObjectName(QStringLiteral("managerPinEntryView"));
    QVBoxLayout* layout = column(view);
    layout->addWidget(symbolBadge(QStringLiteral("lock"), &KestroColorsExtension::warning, view), 0, Qt::AlignHCenter);
    layout->addWidget(new KestroBadge(QStringLiteral("SUPERVISOR PIN REQUIRED"), KestroBadgeVariant::warning, view), 0,
                      Qt::AlignHCenter);
    layout->addWidget(text(QStringLiteral("Manager Authorization"), AppTypography::titleLarge(),
                           &KestroColorsExtension::textPrimary, "managerPinTitle", view));
    layout->addWidget(
        description(_controller.request().description, AppTypography::bodyMedium(), 2, "managerPinDescription", view));
    // Six dots whatever the manager's PIN length, filled from the left per digit.
    _dots = new KestroPinDots(view);
    _dots->setObjectName(QStringLiteral("managerPinDots"));
    _dots->setFillRole(&KestroColorsExtension::accent);
    layout->addWidget(_dots);
    _pinStatus = text(QString(), AppTypography::bodySmall(), &KestroColorsExtension::danger, "managerPinStatus", view);
    // Empty space where no message shows, room for two lines where one does:
    // the keys below never move.
    keepRoomForLines(*_pinStatus, 2);
    layout->addWidget(_pinStatus);
    // The pad stores nothing here. Digits and backspaces go to the controller, and the dots follow
    // when _render runs for the changed state.
    _pad = new KestroNumericPad([this](const QString& digit) { _controller.onDigit(digit); },
                                [this] { _controller.onBackspace(); }, {}, true, view);
    _pad->setObjectName(QStringLiteral("managerPinPad"));
    layout->addWidget(_pad);
    _requestApproval = button(QStringLiteral("Request WhatsApp Approval"), KestroButtonVariant::outline,
                              "requestWhatsAppApprovalButton", view);
    _requestApproval->setIcon(AppIcons::icon(QStringLiteral("chat")));
    _requestApproval->setOnTap([this] { _controller.onWhatsAppApprovalPressed(); });
    layout->addWidget(_requestApproval);
    _offlineNote = text(QStringLiteral("Offline Mode: Local Supervisor PIN required"), AppTypography::bodySmall(),
                        &KestroColorsExtension::warning, "managerPinOfflineNote", view);
    // As high as the button it stands for: a link that drops or comes back
    // while the manager types moves no key.
    _offlineNote->setMinimumHeight(KestroAsyncButton::fixedHeight);
    layout->addWidget(_offlineNote);
    _cancel = button(QStringLiteral("Cancel"), KestroButtonVariant::outline, "managerPinCancelButton", view);
    // The button does not close the dialog itself; closing happens in _close, once the controller
    // emits finished.
    _cancel->setOnTap([this] { _controller.cancel(); });
    layout->addWidget(_cancel);
    // Takes up the spare height when the page is taller than its contents, which keeps the widgets
    // together at the top.
    layout->addStretch();
    return view;
}

QWidget* ManagerPinDialog::_buildSelectManagerView()
{
    auto* view = new QWidget();
    view->setObjectName(QStringLiteral("managerSelectView"));
    QVBoxLayout* layout = column(view);
    layout->addWidget(symbolBadge(QStringLiteral("supervisor_account"), &KestroColorsExtension::accentStrong, view), 0,
                      Qt::AlignHCenter);
    layout->addWidget(new KestroBadge(QStringLiteral("SELECT SUPERVISOR"), KestroBadgeVariant::primary, view), 0,
                      Qt::AlignHCenter);
    layout->addWidget(text(QStringLiteral("Choose Supervisor"), AppTypography::titleLarge(),
                           &KestroColorsExtension::textPrimary, "managerSelectTitle", view));
    layout->addWidget(text(QStringLiteral("Select who should receive the WhatsApp approval push."),
                           AppTypography::bodyMedium(), &KestroColorsExtension::textSecondary, "managerSelectText",
                           view));
    // An empty description is left out altogether, since an empty label would still add the
    // layout's spacing.
    if (!_controller.request().description.isEmpty()) {
        layout->addWidget(description(_controller.request().description, AppTypography::bodySmall(), 1,
                                      "managerSelectDescription", view));
    }
    _choiceError =
        text(QString(), AppTypography::bodySmall(), &KestroColorsExtension::danger, "managerSelectError", view);
    layout->addWidget(_choiceError);
    // Starts empty and is filled by _renderManagerTiles. It must be added to the page's layout
    // before that runs, because the tiles take their parent from its parentWidget(), and a layout
    // placed nowhere has none.
    _managerTiles = new QVBoxLayout();
    _managerTiles->setSpacing(8);
    layout->addLayout(_managerTiles);
    _backToPin =
        button(QStringLiteral("Back to PIN Entry"), KestroButtonVariant::outline, "backToPinEntryButton", view);
    _backToPin->setIcon(AppIcons::icon(QStringLiteral("arrow_back")));
    _backToPin->setOnTap([this] { _controller.backToPinEntry(); });
    layout->addWidget(_backToPin);
    layout->addStretch();
    return view;
}

QWidget* ManagerPinDialog::_buildWaitingRemoteApprovalView()
{
    auto* view = new QWidget();
    view->setObjectName(QStringLiteral("managerWaitingView"));
    QVBoxLayout* layout = column(view);
    layout->addWidget(symbolBadge(QStringLiteral("chat"), &KestroColorsExtension::success, view), 0, Qt::AlignHCenter);
    layout->addWidget(new KestroBadge(QStringLiteral("WHATSAPP PUSH DISPATCHED"), KestroBadgeVariant::success, view), 0,
                      Qt::AlignHCenter);
    layout->addWidget(text(QStringLiteral("Waiting for Approval"), AppTypography::titleLarge(),
                           &KestroColorsExtension::textPrimary, "managerWaitingTitle", view));
    _deliveredTo = text(QString(), AppTypography::bodyMedium(), &KestroColorsExtension::textSecondary,
                        "managerWaitingDeliveredTo", view);
    layout->addWidget(_deliveredTo);
    // If canonicalActionType leaves price_override as it is, the line reads PRICE OVERRIDE.
    const QString action =
        ManagerPinDialogController::canonicalActionType(_controller.request().actionType).toUpper().replace('_', ' ');
    // Written once, because it depends only on the request; the recipient and the countdown change
    // with the state and are set in _render.
    auto* details =
        text(QStringLiteral("Action: %1\nContext: %2").arg(action, _controller.request().description),
             AppTypography::bodySmall(), &KestroColorsExtension::textPrimary, "managerWaitingDetails", view);
    // Overrides the centring done by text(), so that the two labelled lines start at the same
    // edge.
    details->setAlignment(Qt::AlignLeft);
    layout->addWidget(details);
    _expiresIn = text(QString(), AppTypography::labelMedium(), &KestroColorsExtension::textSecondary,
                      "managerWaitingExpiresIn", view);
    layout->addWidget(_expiresIn);
    auto* cancel =
        button(QStringLiteral("Cancel & Use PIN"), KestroButtonVariant::outline, "cancelRemoteApprovalButton", view);
    cancel->setOnTap([this] { _controller.cancelRemoteApproval(); });
    layout->addWidget(cancel);
    layout->addStretch();
    return view;
}

void ManagerPinDialog::_renderManagerTiles()
{
    const ManagerPinDialogState& state = _controller.state();
    // The buttons are rebuilt only when the list of managers differs from the one they were made
    // for. A render for another reason, such as a typed digit, keeps them and goes on to the loop
    // that updates their look.
    if (state.managers != _tileManagers) {
        // Tiles go later: the tapped one may still be emitting its click.
        for (QAbstractButton* tile : std::as_const(_tiles)) {
            // Deletion waits for the event loop, and until then the old tile is still in the
            // layout. Hiding it at once frees its space for the new ones.
            tile->hide();
            tile->deleteLater();
        }
        _tiles.clear();
        // _tiles and _tileManagers run in parallel: the entry at an index describes the button at
        // that index. Replace them together, or the loop below marks the wrong tile or reads past
        // the end.
        _tileManagers = state.managers;
        for (const StaffUser& manager : state.managers) {
            auto* tile = button(managerTileText(manager), KestroButtonVariant::outline, "managerTile",
                                _managerTiles->parentWidget());
            // The manager is captured by value, because the state's list may be replaced while
            // this button still exists. The controller's task is returned to the button rather
            // than started detached.
            tile->setOnPressed([this, manager] { return _controller.dispatchWhatsAppApproval(manager); });
            _managerTiles->addWidget(tile);
            _tiles.append(tile);
        }
    }
    for (qsizetype index = 0; index < _tiles.size(); ++index) {
        // With two managers and a push going out to the second, the second tile turns to the
        // success look and shows loading, the first stays outlined, and both are disabled. Once
        // dispatching ends, all tiles return to an enabled outline.
        const bool isContacted = state.isDispatching && state.chosenSupervisor == _tileManagers.at(index);
        _tiles.at(index)->setVariant(isContacted ? KestroButtonVariant::success : KestroButtonVariant::outline);
        _tiles.at(index)->setLoading(isContacted);
        _tiles.at(index)->setEnabled(!state.isDispatching);
    }
}

// Writes the whole state into all three views, the hidden ones included, so a switch of view needs
// no further work and no other method has to track what changed. It reads the state and leaves it
// as it is.
void ManagerPinDialog::_render()
{
    const ManagerPinDialogState& state = _controller.state();
    _views->setCurrentIndex(static_cast<int>(state.viewMode));
    const QString error = state.errorMessage.value_or(QString());

    // Only the number of digits reaches the dots: four entered digits are passed as 4 out of
    // maxPinLength.
    _dots->display(ManagerPinDialogController::maxPinLength, static_cast<int>(state.enteredPin.size()), false);
    // Progress takes precedence over an error still held in the state. Text and colour test the
    // same flag, so the progress line does not appear in the danger colour.
    _pinStatus->setText(state.isSubmitting ? QStringLiteral("Verifying manager authorization...") : error);
    _pinStatus->setColorRole(state.isSubmitting ? &KestroColorsExtension::textSecondary
                                                : &KestroColorsExtension::danger);
    _pad->setEnabled(!state.isSubmitting);
    // The submit action is set anew on each render: none for an empty PIN, otherwise one that
    // starts the controller's check. It runs detached because the pad's callback has no way to
    // await it.
    if (state.enteredPin.isEmpty()) {
        _pad->setOnSubmit({});
    } else {
        _pad->setOnSubmit([this] { runDetached(_controller.submitAuthorization(), source); });
    }
    _requestApproval->setVisible(state.isRemoteApprovalOffered());
    _requestApproval->setText(state.isDispatching ? QStringLiteral("Dispatching push...")
                                                  : QStringLiteral("Request WhatsApp Approval"));
    _requestApproval->setLoading(state.isDispatching);
    // Blocked during a PIN check as well as during a dispatch, so that this button does not start
    // a remote request while either is under way.
    _requestApproval->setEnabled(!state.isSubmitting && !state.isDispatching);
    _offlineNote->setVisible(state.showsOfflineNote());
    // Only a PIN check blocks Cancel; it stays usable while a push is being dispatched.
    _cancel->setEnabled(!state.isSubmitting);

    _choiceError->setText(error);
    // Unlike _pinStatus, this label gives up its space when empty, so the tiles below it move when
    // an error appears.
    _choiceError->setVisible(!error.isEmpty());
    _backToPin->setEnabled(!state.isDispatching);
    _renderManagerTiles();

    const QString supervisor =
        state.chosenSupervisor.has_value() ? state.chosenSupervisor->name : QStringLiteral("Supervisor");
    _deliveredTo->setText(QStringLiteral("Delivered to %1 via WhatsApp").arg(supervisor));
    _expiresIn->setText(QStringLiteral("Expires in %1s").arg(state.secondsRemaining));
    // New texts may wrap to another number of lines and so change heightForWidth; this tells the
    // parent layout to ask again.
    updateGeometry();
}

void ManagerPinDialog::_close(const ManagerPinCompletion& completion)
{
    // The controller may finish when the dialog sits on no route or is no longer mounted. There is
    // then nothing to complete, and the result is dropped.
    if (Route* route = Route::of(this); route != nullptr && Route::isMounted(this)) {
        route->complete(completion);
    }
}
