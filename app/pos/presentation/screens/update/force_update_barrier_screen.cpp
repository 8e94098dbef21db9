/*
 * Lays out the mandatory update page and keeps the user on it. The controller supplies the texts
 * and the pending count; the screen draws them, asks for a fresh count whenever it is shown, and
 * turns a failed download into a snack bar. The count's label is created while the content is
 * built and filled by _render(), first from the constructor and later on the controller's change
 * signal. Key presses that end at the page are filtered so that Escape and Back go no further.
 */
#include "pos/presentation/screens/update/force_update_barrier_screen.h"

#include "core/controls/icon_view.h"
#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_card.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/utils/detached_task.h"
#include "pos/presentation/screens/update/update_prompt_style.h"
#include "ui/route.h"
#include "ui/snack_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int pagePadding = 32;
constexpr int ringSize = 96;
constexpr int ringIconSize = 46;
constexpr int pillIconSize = 18;

// The update symbol in an amber ring.
class RingedSymbol : public QWidget {
public:
    explicit RingedSymbol(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(ringSize, ringSize);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        Q_UNUSED(event);
        const QColor amber = UpdatePromptStyle::colors().accent;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = amber;
        fill.setAlphaF(0.12);
        painter.setBrush(fill);
        painter.setPen(QPen(amber, 3));
        // The pen is 3 wide and centred on the outline, so insetting by half of it keeps the
        // stroke inside the widget: the outline runs from 1.5 to 94.5 and the stroke from 0 to 96.
        painter.drawEllipse(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
        const QRectF icon(0, 0, ringIconSize, ringIconSize);
        // Moves the icon's centre onto the widget's: 48 - 23 = 25, so the icon covers 25 to 71 in
        // both directions.
        AppIcons::paint(painter, icon.translated(QRectF(rect()).center() - icon.center()),
                        QStringLiteral("system_update"), amber);
    }
};

} // namespace

ForceUpdateBarrierScreen::ForceUpdateBarrierScreen(AppVersionManifest manifest, UrlOpenerClient& opener,
                                                   ForceUpdateBarrierController::PendingCount pendingCount,
                                                   const Clock& clock, QWidget* parent)
    : QWidget(parent)
    , _controller(new ForceUpdateBarrierController(std::move(manifest), opener, std::move(pendingCount), this))
    , _clock(clock)
{
    setObjectName(QStringLiteral("forceUpdateBarrier"));
    setFocusPolicy(Qt::StrongFocus);
    // Applied before the content is built, so the page's style is in place when the children are
    // created.
    UpdatePromptStyle::apply(*this);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("forceUpdateScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The page follows the viewport's width, which suits the disabled horizontal bar: text wraps
    // to the window, and just the height scrolls.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area, its viewport and the page must be transparent, or they would cover the
    // background that paintEvent() fills.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // _buildContent() reads `_controller` and sets `_pendingText`, so it has to run after the
    // initialiser list and before the first _render() below. The scroll area takes ownership of
    // the page it returns.
    scroll->setWidget(_buildContent());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    connect(_controller, &NotifierBase::changed, this, [this] { _render(_controller->state()); });
    // The signal reports later changes, so the initial state is drawn by hand; without this the
    // pill would stay blank until the first count arrives.
    _render(_controller->state());
}

// Qt passes a key press that a focused child ignores up to its parent, so this also catches Escape
// and Back when the focus is on a child that leaves them alone.
void ForceUpdateBarrierScreen::keyPressEvent(QKeyEvent* event)
{
    // Leaving is refused: Escape and Back end here and reach nothing behind.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ForceUpdateBarrierScreen::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter(this).fillRect(rect(), UpdatePromptStyle::colors().background);
}

// Showing the page again before an earlier count has arrived starts a second read; the controller
// keeps the later one.
void ForceUpdateBarrierScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Keys come here first, so that Escape and Back end at the barrier.
    setFocus(Qt::OtherFocusReason);
    // Each time the barrier comes into view, the count is read afresh.
    runDetached(_controller->reloadPendingCount(), QStringLiteral("ForceUpdateBarrierScreen"));
}

QWidget* ForceUpdateBarrierScreen::_buildContent()
{
    auto* page = new QWidget();
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(pagePadding, pagePadding, pagePadding, pagePadding);

    auto* column = new QWidget(page);
    column->setMaximumWidth(maxContentWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* content = new QVBoxLayout(column);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(20);
    content->addWidget(new RingedSymbol(column), 0, Qt::AlignHCenter);

    auto* title = UpdatePromptStyle::label(ForceUpdateBarrierController::title, AppTypography::headlineLarge(),
                                           &KestroColorsExtension::textPrimary, column);
    title->setObjectName(QStringLiteral("forceUpdateTitle"));
    title->setAlignment(Qt::AlignHCenter);
    content->addWidget(title);

    auto* requirement = UpdatePromptStyle::label(_controller->requirementText(), AppTypography::bodyLarge(),
                                                 &KestroColorsExtension::textSecondary, column);
    requirement->setObjectName(QStringLiteral("forceUpdateRequirement"));
    requirement->setAlignment(Qt::AlignHCenter);
    content->addWidget(requirement);

    // The notes arrive already trimmed, and without them the column closes up with no empty panel.
    // The height limit keeps long notes from pushing the download button far down.
    if (const std::optional<QString> notes = _controller->releaseNotes()) {
        content->addWidget(UpdatePromptStyle::notesPanel(*notes, notesMaxHeight,
                                                         ForceUpdateBarrierController::releaseNotesHeading, column));
    }
    content->addWidget(_buildPendingPill(column), 0, Qt::AlignHCenter);

    auto* download = new KestroAsyncButton(ForceUpdateBarrierController::downloadLabel, column);
    download->setObjectName(QStringLiteral("downloadUpdateButton"));
    download->setIcon(AppIcons::icon(QStringLiteral("download")));
    download->setExpanded(true);
    // The task is returned to the button instead of being detached as in showEvent().
    download->setOnPressed([this] { return _launchDownloadUrl(); });
    content->addWidget(download);

    // Centred, as wide as the window allows up to its limit.
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    // The large factor lets the column take nearly the whole row until it reaches its maximum of
    // 580; the two side stretches share what is left. Of 1000 free pixels the column gets 580 and
    // each side 210, while of 336 it gets about 335.
    row->addWidget(column, 1000);
    row->addStretch(1);
    // The stretches above and below centre the content in a tall window and shrink to nothing when
    // it has to scroll.
    outer->addStretch();
    outer->addLayout(row);
    outer->addStretch();
    return page;
}

QWidget* ForceUpdateBarrierScreen::_buildPendingPill(QWidget* parent)
{
    auto* pill = new KestroCard(KestroCard::Look{.radius = 18}, parent);
    pill->setObjectName(QStringLiteral("pendingOutboxPill"));
    auto* row = new QHBoxLayout(pill);
    row->setContentsMargins(16, 8, 18, 8);
    row->setSpacing(8);
    row->addWidget(new IconView(QStringLiteral("inventory_2"), pillIconSize, &KestroColorsExtension::accent, pill));
    // Starts empty and is kept as a member, because the count changes after the page is built.
    _pendingText =
        UpdatePromptStyle::label(QString(), AppTypography::labelLarge(), &KestroColorsExtension::textPrimary, pill);
    _pendingText->setObjectName(QStringLiteral("pendingOutboxText"));
    // Keeps the count on one line, so the pill stays a single row high.
    _pendingText->setWordWrap(false);
    row->addWidget(_pendingText);
    return pill;
}

void ForceUpdateBarrierScreen::_render(const ForceUpdateBarrierState& state)
{
    _pendingText->setText(ForceUpdateBarrierController::pendingText(state.pendingCount));
}

QCoro::Task<> ForceUpdateBarrierScreen::_launchDownloadUrl()
{
    // The page can be destroyed while the launch is pending, so after the wait it is reached
    // through this pointer, not `this`.
    const QPointer<ForceUpdateBarrierScreen> self(this);
    const std::optional<QString> notice = co_await _controller->launchDownload();
    // `self` is tested before isMounted() uses it. A page that still exists but has left its route
    // shows no notice either.
    if (!notice.has_value() || !self || !Route::isMounted(self)) {
        co_return;
    }
    SnackBar::showMessage(self, _clock, *notice, SnackBarKind::danger);
}
