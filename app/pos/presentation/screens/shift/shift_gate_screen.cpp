/*
 * Shows the register's shift gate, with one page each for the running check, an active shift and
 * the form that opens one. The constructor builds all three pages, and _render then selects one
 * and fills their labels from a view computed afresh from the two notifiers' states. Changes of
 * either notifier and edits of the float field lead to _render. Opening a shift and signing out go
 * through the controller, and leaving the screen is left to the actions passed in, after a check
 * that the screen is still mounted.
 */
#include "pos/presentation/screens/shift/shift_gate_screen.h"

#include "core/controls/icon_view.h"
#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_badge.h"
#include "core/controls/kestro_card.h"
#include "core/controls/kestro_chip.h"
#include "core/controls/kestro_divider.h"
#include "core/controls/kestro_spinner.h"
#include "core/controls/kestro_text_button.h"
#include "core/controls/kestro_text_field.h"
#include "core/controls/themed_label.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/theme/kestro_colors_build_context.h"
#include "core/utils/detached_task.h"
#include "pos/presentation/components/kept_lines.h"
#include "pos/presentation/components/page_scroll_area.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/shift_notifier.h"
#include "ui/first_frame.h"
#include "ui/route.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QString source = QStringLiteral("ShiftGateScreen");

// The values are the stack's indexes, so the pages must be inserted in this order; _render
// translates the view's Body into them by name.
enum BodyPage { verifyingPage, activeShiftPage, openFormPage };

// A body page at its own height: the pages differ in height, and the stack
// holding them is as high as the highest.
QWidget* centredInStack(QWidget* page)
{
    // Made without a parent: inserting it hands it to the stack, and the layout moves the page,
    // built as a child of the screen, under the holder.
    auto* holder = new QWidget();
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(page, 0, Qt::AlignVCenter);
    return holder;
}

} // namespace

ShiftGateScreen::ShiftGateScreen(ShiftNotifier& shift, AuthNotifier& auth, Actions actions, QWidget* parent)
    : QWidget(parent)
    , _controller(shift, auth)
    , _shift(shift)
    , _auth(auth)
    , _actions(std::move(actions))
{
    setObjectName(QStringLiteral("shiftGateScreen"));
    _body = new QStackedWidget(this);
    _body->setMaximumWidth(maxBodyWidth);
    // The _build methods also set the label, field and button pointers that _render writes
    // through, so all three must run before the first _render.
    _body->insertWidget(verifyingPage, centredInStack(_buildVerifying()));
    _body->insertWidget(activeShiftPage, centredInStack(_buildActiveShiftCard()));
    _body->insertWidget(openFormPage, centredInStack(_buildOpenShiftForm()));

    auto* centred = new QWidget(this);
    auto* centring = new QHBoxLayout(centred);
    centring->setContentsMargins(24, 32, 24, 32);
    centring->addWidget(_body, 0, Qt::AlignHCenter | Qt::AlignVCenter);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_buildAppBar());
    column->addWidget(pageScrollArea(centred, this), 1);

    connect(&_shift, &NotifierBase::changed, this, &ShiftGateScreen::_render);
    // The sign-in state matters here as well: the prompt above the float field names the signed-in
    // member.
    connect(&_auth, &NotifierBase::changed, this, &ShiftGateScreen::_render);
    _render();
    ShiftGateController* controller = &_controller;
    // The lambda is no coroutine itself; it only returns the controller's task, so nothing in that
    // task relies on the lambda's capture.
    afterFirstFrame(this, source, [controller] { return controller->checkShift(); });
}

void ShiftGateScreen::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    // The temporary painter is gone by the end of the statement, before paintEvent returns, as Qt
    // requires. The colour is looked up on each paint, so a changed theme shows at the next one.
    QPainter(this).fillRect(rect(), KestroColorsBuildContext::colors(this).background);
}

QWidget* ShiftGateScreen::_buildAppBar()
{
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 12, 16, 12);
    row->addWidget(new ThemedLabel(QStringLiteral("Register Shift Gate"), AppTypography::titleLarge(),
                                   &KestroColorsExtension::textPrimary, bar));
    row->addStretch(1);
    auto* switchCashier = new KestroTextButton(QStringLiteral("Switch Cashier"), &KestroColorsExtension::danger,
                                               QStringLiteral("logout"), bar);
    switchCashier->setObjectName(QStringLiteral("switchCashierButton"));
    // A click handler cannot await, so the sign-out runs detached under this screen's name.
    connect(switchCashier, &QAbstractButton::clicked, this, [this] { runDetached(_handleLogout(), source); });
    row->addWidget(switchCashier);
    return bar;
}

// Nothing here is kept in a member: the page has a fixed text, and _render only switches to it.
QWidget* ShiftGateScreen::_buildVerifying()
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setSpacing(16);
    auto* spinner = new KestroSpinner(36, &KestroColorsExtension::accentStrong, page);
    spinner->setObjectName(QStringLiteral("shiftCheckSpinner"));
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    auto* text = new ThemedLabel(QStringLiteral("Verifying register till status..."), AppTypography::bodyMedium(),
                                 &KestroColorsExtension::textSecondary, page);
    column->addWidget(text, 0, Qt::AlignHCenter);
    return page;
}

QWidget* ShiftGateScreen::_buildOpenShiftForm()
{
    auto* card = new KestroCard(this);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(14);
    column->addWidget(new ThemedLabel(QStringLiteral("Open Register Shift"), AppTypography::headlineMedium(),
                                      &KestroColorsExtension::textPrimary, card));
    _floatPrompt = new ThemedLabel(QString(), AppTypography::bodyMedium(), &KestroColorsExtension::textSecondary, card);
    column->addWidget(_floatPrompt);
    column->addWidget(new KestroDivider(Qt::Horizontal, card));
    column->addWidget(new ThemedLabel(QStringLiteral("Quick Float Presets"), AppTypography::labelMedium(),
                                      &KestroColorsExtension::textSecondary, card));
    auto* presets = new QHBoxLayout();
    presets->setSpacing(10);
    // An equal stretch for each chip shares the row evenly, however many presets the controller
    // gives.
    for (const FloatPreset& preset : ShiftGateController::presets()) {
        presets->addWidget(_buildPresetChip(preset), 1);
    }
    column->addLayout(presets);

    _floatField = new KestroTextField(card);
    _floatField->setObjectName(QStringLiteral("openingFloatField"));
    _floatField->setLabel(QStringLiteral("Starting Cash Float (PKR)"));
    _floatField->setPrefixIcon(AppIcons::icon(QStringLiteral("payments")));
    _floatField->setKeyboardType(KestroTextField::KeyboardType::decimalNumber);
    // The text is set before the signal is connected, because _render also writes to _error and
    // _openButton, which do not exist yet at this point.
    _floatField->setText(QString::fromLatin1(ShiftGateController::initialFloat));
    connect(_floatField, &KestroTextField::textChanged, this, &ShiftGateScreen::_render);
    column->addWidget(_floatField);

    _notesField = new KestroTextField(card);
    _notesField->setObjectName(QStringLiteral("shiftNotesField"));
    _notesField->setLabel(QStringLiteral("Shift Notes (Optional)"));
    _notesField->setHint(QStringLiteral("Morning shift opening notes..."));
    column->addWidget(_notesField);

    _error = new ThemedLabel(QString(), AppTypography::bodySmall(), &KestroColorsExtension::danger, card);
    _error->setObjectName(QStringLiteral("shiftGateError"));
    _error->setWordWrap(true);
    // The centred card keeps its height, so a failure moves none of its keys.
    keepRoomForLines(*_error, 2);
    column->addWidget(_error);

    _openButton = new KestroAsyncButton(QStringLiteral("Open Register & Start Selling"), card);
    _openButton->setObjectName(QStringLiteral("openShiftButton"));
    _openButton->setExpanded(true);
    _openButton->setIcon(AppIcons::icon(QStringLiteral("lock_open")));
    // The task is returned to the button here, not detached as the one for signing out is.
    _openButton->setOnPressed([this] { return _handleOpenShift(); });
    column->addWidget(_openButton);
    return card;
}

QWidget* ShiftGateScreen::_buildPresetChip(const FloatPreset& preset)
{
    auto* chip = new KestroChip(preset.label, this);
    chip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    chip->setObjectName(QStringLiteral("floatPreset%1").arg(preset.value));
    // _render reads this back to decide which chip is selected; the label could not serve, as it
    // carries the currency and a comma.
    chip->setProperty("presetValue", preset.value);
    const QString value = preset.value;
    // The field is created after the chips, which works because the lambda reads _floatField on
    // the click and not while the form is built. The new text then selects the chip through
    // textChanged and _render.
    connect(chip, &QAbstractButton::clicked, this, [this, value] { _floatField->setText(value); });
    _presetChips.append(chip);
    return chip;
}

// Shown only while a shift is active, though _render fills its labels in the other states too.
QWidget* ShiftGateScreen::_buildActiveShiftCard()
{
    auto* card = new KestroCard(this);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(16);
    auto* heading = new QHBoxLayout();
    auto* titles = new QVBoxLayout();
    titles->setSpacing(4);
    titles->addWidget(new ThemedLabel(QStringLiteral("Register Shift Active"), AppTypography::headlineMedium(),
                                      &KestroColorsExtension::textPrimary, card));
    _shiftLine = new ThemedLabel(QString(), AppTypography::bodyMedium(), &KestroColorsExtension::textSecondary, card);
    _shiftLine->setObjectName(QStringLiteral("activeShiftLine"));
    titles->addWidget(_shiftLine);
    heading->addLayout(titles, 1);
    heading->addWidget(new KestroBadge(QStringLiteral("OPEN TILL"), KestroBadgeVariant::success, card), 0,
                       Qt::AlignTop);
    column->addLayout(heading);

    auto* tiles = new QHBoxLayout();
    tiles->setSpacing(12);
    // Each call sets the member passed as its second argument, which _render later fills.
    tiles->addWidget(_buildMetricTile(QStringLiteral("Opening Float"), _openingFloat), 1);
    tiles->addWidget(_buildMetricTile(QStringLiteral("Cashier on Duty"), _cashierOnDuty), 1);
    column->addLayout(tiles);

    auto* enter = new KestroAsyncButton(QStringLiteral("Enter POS Workspace"), card);
    enter->setObjectName(QStringLiteral("enterWorkspaceButton"));
    enter->setVariant(KestroButtonVariant::success);
    enter->setExpanded(true);
    enter->setIcon(AppIcons::icon(QStringLiteral("point_of_sale")));
    // Goes straight on without asking for the shift again: the page is only shown when the state
    // already has one.
    enter->setOnTap([this] { _actions.enterRegister(this); });
    column->addWidget(enter);
    return card;
}

// The value label is handed back through the reference to a pointer and belongs to the tile, so
// the member it lands in must not delete it.
QWidget* ShiftGateScreen::_buildMetricTile(const QString& caption, ThemedLabel*& value)
{
    auto* tile = new KestroCard(this);
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(4);
    column->addWidget(
        new ThemedLabel(caption, AppTypography::labelSmall(), &KestroColorsExtension::textSecondary, tile));
    value = new ThemedLabel(QString(), AppTypography::tabularPriceMedium(), &KestroColorsExtension::textPrimary, tile);
    column->addWidget(value);
    return tile;
}

// Writes to all the pages, not just the one shown, so a page is up to date whenever the stack
// switches to it. It starts no work and can run as often as the signals ask.
void ShiftGateScreen::_render()
{
    const ShiftGateView view = ShiftGateController::viewOf(_shift.state(), _auth.state());
    switch (view.body) {
    case ShiftGateView::Body::verifying:
        _body->setCurrentIndex(verifyingPage);
        break;
    case ShiftGateView::Body::activeShift:
        _body->setCurrentIndex(activeShiftPage);
        break;
    case ShiftGateView::Body::openForm:
        _body->setCurrentIndex(openFormPage);
        break;
    }
    _floatPrompt->setText(view.floatPrompt);
    for (KestroChip* chip : _presetChips) {
        // Compares text, not amounts: the initial "5000" selects the Rs. 5,000 chip, while
        // "5000.0" selects none although readFloat gives the same sum. A typed "1000" selects its
        // chip just as a tap would.
        chip->setSelected(chip->property("presetValue").toString() == _floatField->text());
    }
    _error->setText(view.errorMessage.value_or(QString()));
    _error->setVisible(view.errorMessage.has_value());
    // Follows the notifier's loading flag, so the button also shows as busy during a repeated
    // check, not only while a shift is being opened.
    _openButton->setLoading(view.isOpening);
    _shiftLine->setText(view.shiftLine);
    _openingFloat->setText(view.openingFloat);
    _cashierOnDuty->setText(view.cashierOnDuty);
}

QCoro::Task<> ShiftGateScreen::_handleOpenShift()
{
    const QPointer<ShiftGateScreen> self(this);
    // Both texts are read before the wait, so edits made while the request runs do not affect it.
    // When the shift does not open, the screen stays, and the message in the notifier's state
    // reaches _error through _render.
    const bool isOpen = co_await _controller.openShift(_floatField->text(), _notesField->text());
    // self is tested before isMounted and before this is used, since the screen may have been
    // destroyed during the wait.
    if (isOpen && self && Route::isMounted(self)) {
        _actions.enterRegister(this);
    }
}

QCoro::Task<> ShiftGateScreen::_handleLogout()
{
    const QPointer<ShiftGateScreen> self(this);
    // The PIN pad comes only after the sign-out has finished. If it throws, the lines below are
    // skipped and the screen stays where it is.
    co_await _controller.signOut();
    if (self && Route::isMounted(self)) {
        _actions.backToPinPad(this);
    }
}
