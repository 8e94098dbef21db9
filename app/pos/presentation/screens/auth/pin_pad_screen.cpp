/*
 * Builds the PIN sign-in page and keeps its widgets in step with two notifiers. Taps and keys go
 * to AuthNotifier or PinPadController and change no widget here; the display comes back through
 * viewChanged, when _render reads the whole AuthState again. The connectivity badge has its own
 * path through _renderConnectivity. Leaving the page is left to the callbacks in Actions, while
 * signing the terminal out runs as a coroutine that asks first and then unpairs. The widgets must
 * be built before either render method runs, since both write straight to them.
 */
#include "pos/presentation/screens/auth/pin_pad_screen.h"

#include "core/config/terminal_config_service.h"
#include "core/controls/app_version_text.h"
#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_badge.h"
#include "core/controls/kestro_chip.h"
#include "core/controls/kestro_dialog_frame.h"
#include "core/controls/kestro_icon_button.h"
#include "core/controls/kestro_numeric_pad.h"
#include "core/controls/kestro_pin_dots.h"
#include "core/controls/staff_avatar_switcher.h"
#include "core/controls/themed_label.h"
#include "core/services/app_version_service.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/theme/kestro_colors_build_context.h"
#include "core/utils/detached_task.h"
#include "core/utils/guarded_call.h"
#include "pos/presentation/components/brand_mark.h"
#include "pos/presentation/components/error_box.h"
#include "pos/presentation/components/page_scroll_area.h"
#include "pos/providers/connectivity_provider.h"
#include "ui/dialog_route.h"
#include "ui/first_frame.h"
#include "ui/route.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

const QString source = QStringLiteral("PinPadScreen");
// Upper limit in pixels for the centre column, so the keys do not stretch across a wide display.
constexpr int columnMaxWidth = 420;

// Shared by the header and the pill so both name the station alike: "Main Street" and "Till 2"
// give "Main Street • Till 2".
QString stationLine(const QString& location, const QString& terminal)
{
    return location + QStringLiteral(" • ") + terminal;
}

KestroIconButton* headerButton(const char* objectName, const QString& tooltip, const QString& icon, QWidget* parent)
{
    auto* button = new KestroIconButton(icon, tooltip, parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setGlyphSize(24);
    // Typed digits belong to the PIN, not to a header button.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// The dialog buttons expect a handler that returns a task, so this plain call is wrapped in a
// coroutine. Its parameters are copied into the coroutine frame, and it reaches nothing in the
// lambda that called it.
QCoro::Task<> closeWith(QWidget* dialog, bool answer)
{
    Route::of(dialog)->complete(answer);
    co_return;
}

// "Switch Restaurant?" with Cancel and a red Sign Out; yes only for Sign Out.
QWidget* unpairConfirmation()
{
    // Created without a parent, because the caller hands the card straight to showDialog. With
    // margins of 24 on both sides, the maximum width of 460 leaves at most 412 pixels for the
    // text, hence the word wrap below.
    auto* card = new KestroDialogFrame();
    card->setObjectName(QStringLiteral("unpairDialog"));
    card->setMinimumWidth(380);
    card->setMaximumWidth(460);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    column->addWidget(new ThemedLabel(PinPadController::unpairTitle, AppTypography::titleLarge(),
                                      &KestroColorsExtension::textPrimary, card));
    auto* text = new ThemedLabel(PinPadController::unpairText, AppTypography::bodyMedium(),
                                 &KestroColorsExtension::textSecondary, card);
    text->setWordWrap(true);
    column->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new KestroAsyncButton(QStringLiteral("Cancel"), card);
    cancel->setObjectName(QStringLiteral("unpairCancelButton"));
    cancel->setVariant(KestroButtonVariant::outline);
    auto* confirm = new KestroAsyncButton(QStringLiteral("Sign Out"), card);
    confirm->setObjectName(QStringLiteral("unpairConfirmButton"));
    confirm->setVariant(KestroButtonVariant::danger);
    // Capturing the bare card pointer holds because both buttons are children of the card and
    // their handlers go when it does.
    cancel->setOnPressed([card] { return closeWith(card, false); });
    confirm->setOnPressed([card] { return closeWith(card, true); });
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    return card;
}

} // namespace

// The notifiers are kept as references and have to outlive the screen, while the controller is a
// child and goes with it. Of the actions only signedIn may be left empty; the other four are
// called without a test and must be set.
PinPadScreen::PinPadScreen(AuthNotifier& auth, ShiftNotifier& shift, PinPadController::PendingCount pendingOutbox,
                           const TerminalConfigService& config, ConnectivityStatusNotifier& connectivity,
                           AppVersionService& versions, Actions actions, QWidget* parent)
    : QWidget(parent)
    , _auth(auth)
    , _connectivity(connectivity)
    , _controller(new PinPadController(auth, shift, std::move(pendingOutbox), this))
    , _actions(std::move(actions))
{
    setObjectName(QStringLiteral("pinPadScreen"));
    setFocusPolicy(Qt::StrongFocus);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    // Kept as a member because paintEvent needs the header's geometry to place the divider.
    _header = _buildHeader(config);
    page->addWidget(_header);
    page->addWidget(pageScrollArea(_buildColumn(config, versions), this), 1);

    connect(_controller, &PinPadController::viewChanged, this, &PinPadScreen::_render);
    connect(_controller, &PinPadController::signedIn, this, [this](bool hasActiveShift) {
        // The screen may already have left its route when the signal arrives, and navigating from
        // it then would act on a page no longer shown.
        if (Route::isMounted(this) && _actions.signedIn) {
            runGuarded([this, hasActiveShift] { _actions.signedIn(this, hasActiveShift); }, source);
        }
    });
    connect(&_connectivity, &NotifierBase::changed, this, &PinPadScreen::_renderConnectivity);
    // The signals report later changes only, so both render methods run once by hand to replace
    // the placeholder texts. They stay below the builders, which set the widget pointers they use.
    _render();
    _renderConnectivity();
    // Loading the staff waits until the page has been drawn, so the request does not hold up the
    // first frame. The lambda captures the notifier and not the screen.
    afterFirstFrame(this, source, [&auth] {
        // The mark a start-up measurement waits for.
        qDebug().noquote() << QStringLiteral("🧭 [PinPadScreen]: first frame drawn");
        return auth.loadStaff();
    });
}

QWidget* PinPadScreen::_buildHeader(const TerminalConfigService& config)
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(24, 12, 16, 12);
    row->addWidget(new BrandMark(36, header));
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    names->addWidget(new ThemedLabel(QStringLiteral("KESTRO POS"), AppTypography::titleSmall(),
                                     &KestroColorsExtension::textPrimary, header));
    auto* station = new ThemedLabel(stationLine(config.activeLocationName(), config.activeTerminalName()),
                                    AppTypography::caption(), &KestroColorsExtension::textSecondary, header);
    station->setObjectName(QStringLiteral("headerStation"));
    names->addWidget(station);
    // The stretch of 1 lets the names take the spare width, which pushes the badge and the buttons
    // to the right edge.
    row->addLayout(names, 1);

    // ONLINE is only a starting value; the constructor calls _renderConnectivity before the page
    // is first shown.
    _connectivityBadge = new KestroBadge(QStringLiteral("ONLINE"), KestroBadgeVariant::success, header);
    _connectivityBadge->setObjectName(QStringLiteral("connectivityBadge"));
    row->addWidget(_connectivityBadge);

    auto* signOut =
        headerButton("signOutButton", QStringLiteral("Sign Out / Switch Restaurant"), QStringLiteral("logout"), header);
    // A click handler cannot await, so the coroutine runs detached, with the source name passed
    // along. The two buttons below do the same.
    connect(signOut, &QAbstractButton::clicked, this, [this] { runDetached(_signOut(), source); });
    row->addWidget(signOut);
    auto* switchStation =
        headerButton("switchStationButton", QStringLiteral("Switch Station"), QStringLiteral("storefront"), header);
    connect(switchStation, &QAbstractButton::clicked, this,
            [this] { runDetached(_actions.openStationSelector(this), source); });
    row->addWidget(switchStation);
    auto* printers =
        headerButton("printerSettingsButton", QStringLiteral("Hardware & Printers"), QStringLiteral("print"), header);
    connect(printers, &QAbstractButton::clicked, this,
            [this] { runDetached(_actions.openPrinterSettings(this), source); });
    row->addWidget(printers);
    return header;
}

QWidget* PinPadScreen::_buildColumn(const TerminalConfigService& config, AppVersionService& versions)
{
    auto* body = new QWidget(this);
    auto* outer = new QHBoxLayout(body);
    auto* columnBox = new QWidget(body);
    columnBox->setMaximumWidth(columnMaxWidth);
    outer->addWidget(columnBox);
    auto* column = new QVBoxLayout(columnBox);
    column->setSpacing(14);
    column->setContentsMargins(0, 24, 0, 24);

    // Starts with no staff and no selection, both of which _render fills in. A tap only tells
    // AuthNotifier; the highlighted member is set again from AuthState.
    _staff = new StaffAvatarSwitcher(
        {}, std::nullopt, [this](const StaffUser& member) { _auth.selectStaff(member); }, columnBox);
    column->addWidget(_staff);

    _greeting =
        new ThemedLabel(QString(), AppTypography::headlineMedium(), &KestroColorsExtension::textPrimary, columnBox);
    _greeting->setObjectName(QStringLiteral("greetingLabel"));
    _greeting->setAlignment(Qt::AlignCenter);
    column->addWidget(_greeting);
    _prompt = new ThemedLabel(QString(), AppTypography::bodyMedium(), &KestroColorsExtension::textSecondary, columnBox);
    _prompt->setObjectName(QStringLiteral("promptLabel"));
    _prompt->setAlignment(Qt::AlignCenter);
    column->addWidget(_prompt);

    // The dots and "Verifying PIN..." take turns in one place, and the error
    // box keeps its place while hidden: the keys never move under a finger.
    auto* pinRow = new QWidget(columnBox);
    _pinRowViews = new QStackedLayout(pinRow);
    _dots = new KestroPinDots(pinRow);
    _pinRowViews->addWidget(_dots);
    _verifying = new ThemedLabel(QStringLiteral("Verifying PIN..."), AppTypography::labelMedium(),
                                 &KestroColorsExtension::textSecondary, pinRow);
    _verifying->setObjectName(QStringLiteral("verifyingLabel"));
    _verifying->setAlignment(Qt::AlignCenter);
    _pinRowViews->addWidget(_verifying);
    column->addWidget(pinRow);

    _error = new ErrorBox(columnBox);
    _error->setObjectName(QStringLiteral("pinError"));
    _error->keepPlace();
    column->addWidget(_error);

    // Digits and deletions go directly to AuthNotifier, but submitting goes through the
    // controller, whose signedIn signal the constructor listens to.
    _pad = new KestroNumericPad([this](const QString& digit) { _auth.appendDigit(digit); },
                                [this] { _auth.deleteDigit(); }, [this] { _controller->submitPin(); }, true, columnBox);
    _pad->setObjectName(QStringLiteral("pinPad"));
    column->addWidget(_pad);

    // A second way to the station selector, with the same action as the header button. It takes no
    // focus either, so the keyboard stays with the PIN.
    auto* pill = new KestroChip(
        stationLine(config.activeLocationName(), config.activeTerminalName()) + QStringLiteral("   Switch"), columnBox);
    pill->setObjectName(QStringLiteral("stationPill"));
    pill->setIconName(QStringLiteral("storefront"));
    pill->setFocusPolicy(Qt::NoFocus);
    connect(pill, &QAbstractButton::clicked, this, [this] { runDetached(_actions.openStationSelector(this), source); });
    column->addWidget(pill, 0, Qt::AlignHCenter);

    column->addWidget(new AppVersionText(QStringLiteral("v"), versions.getCurrentVersionString(), columnBox), 0,
                      Qt::AlignHCenter);
    column->addStretch();
    return body;
}

// Redraws everything from the current state and keeps nothing from the previous call, so it can
// run at any time once the widgets exist.
void PinPadScreen::_render()
{
    const AuthState& state = _auth.state();
    const PinPadView view = PinPadController::viewOf(state);
    _staff->setStaff(state.availableStaff);
    _staff->setSelected(state.selectedStaff);
    _greeting->setText(view.greeting);
    _prompt->setText(view.prompt);
    _prompt->setColorRole(view.isPromptDanger ? &KestroColorsExtension::danger : &KestroColorsExtension::textSecondary);
    _dots->display(view.dotCount, view.filledDots, view.isError);
    // The two branches are pointers to different classes, so one is cast to QWidget to give the
    // conditional a common type.
    _pinRowViews->setCurrentWidget(view.isVerifying ? static_cast<QWidget*>(_verifying) : _dots);
    // The box is updated on each render, so an error that has gone from the state is replaced by
    // an empty message and does not linger.
    _error->setMessage(view.errorMessage.value_or(QString()));
    _pad->setEnabled(view.isPadEnabled);
}

void PinPadScreen::_renderConnectivity()
{
    const bool online = PinPadController::showsOnline(_connectivity.state());
    _connectivityBadge->setText(online ? QStringLiteral("ONLINE") : QStringLiteral("OFFLINE"));
    _connectivityBadge->setVariant(online ? KestroBadgeVariant::success : KestroBadgeVariant::warning);
    // The badge draws its icon in its own colour.
    _connectivityBadge->setIcon(AppIcons::icon(online ? QStringLiteral("cloud_done") : QStringLiteral("cloud_off")));
}

// The theme's background, and a divider under the header.
void PinPadScreen::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    // Read on each paint, so a repaint after a theme change picks up the new colours.
    const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
    QPainter painter(this);
    painter.fillRect(rect(), colors.background);
    // QRect::bottom() is the last row inside the rectangle: a header 60 pixels high from y 0 has
    // its bottom at 59, so the line lands on row 60. The scroll area starts on that same row and
    // is painted later, so the line shows only where the area leaves its background clear.
    painter.fillRect(QRect(0, _header->geometry().bottom() + 1, width(), 1), colors.border);
}

void PinPadScreen::keyPressEvent(QKeyEvent* event)
{
    // Auto-repeat is passed on so the controller can tell a held key from a new press. A key it
    // does not take goes to the base class, which lets the parent widgets have it.
    if (!_controller->handleKey(event->key(), event->isAutoRepeat())) {
        QWidget::keyPressEvent(event);
    }
}

// A tap beside the controls gives the keyboard back to the PIN entry.
void PinPadScreen::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void PinPadScreen::showEvent(QShowEvent* event)
{
    // Focus is taken each time the page is shown, also on a return to it, so that digits can be
    // typed without a tap first.
    QWidget::showEvent(event);
    setFocus(Qt::OtherFocusReason);
}

QCoro::Task<> PinPadScreen::_signOut()
{
    // The screen can be destroyed while the dialog is open; the guarded pointer turns null then,
    // and the coroutine ends before it touches a member.
    const QPointer<PinPadScreen> self(this);
    const std::optional<bool> confirmed = co_await showDialog<bool>(this, unpairConfirmation());
    // An empty optional means the dialog closed without an answer. Comparing with true treats that
    // like Cancel, so only an explicit Sign Out goes on.
    if (!self || confirmed != true) {
        co_return;
    }
    const std::optional<QString> refusal = co_await _controller->unpair();
    // Unpairing is a second wait, so the screen is checked anew before its actions are used.
    if (!Route::isMounted(self)) {
        co_return;
    }
    // A value is the reason the terminal stays paired, which is shown while the screen remains. No
    // value means the unpairing went through.
    if (refusal) {
        _actions.notify(this, *refusal);
        co_return;
    }
    _actions.unpaired(this);
}
