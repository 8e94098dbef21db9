/*
 * Builds the offline queue sheet once and redraws its changing parts from the controller. The
 * constructor creates the controller, a refresh button, a footer and a body with three pages, then
 * connects the controller's change signal to the render step. Taps only start controller
 * coroutines; their results come back through that signal, so the widgets follow the state and are
 * not changed by the taps themselves. Each render outside a load throws the rows away and builds
 * new ones. The static show function wraps the sheet in a modal container, which gets the refresh
 * button and the footer as separate pieces.
 */
#include "pos/presentation/screens/register/outbox_activity_sheet.h"

#include "core/controls/icon_view.h"
#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_badge.h"
#include "core/controls/kestro_card.h"
#include "core/controls/kestro_icon_button.h"
#include "core/controls/kestro_icon_tile.h"
#include "core/controls/themed_label.h"
#include "core/state/provider_container.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/utils/detached_task.h"
#include "pos/presentation/components/error_box.h"
#include "pos/presentation/components/tone_style.h"
#include "pos/presentation/screens/register/outbox_row_presentation.h"
#include "pos/providers/outbox_sync_provider.h"
#include "pos/providers/repository_providers.h"
#include "ui/fluid_modal_container.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QString source = QStringLiteral("OutboxActivitySheet");

// The values are the page indexes of the stacked body. The constructor must insert the pages in
// this order, because QStackedWidget appends a widget whose index is past the end, and the numbers
// would then no longer match.
enum BodyPage { loadingPage, emptyPage, listPage };

} // namespace

// The controller is a child of the sheet and starts its first load in its own constructor, so
// loading is already under way while the widgets below are being built.
OutboxActivitySheet::OutboxActivitySheet(OutboxRepository& outbox, OutboxSyncService& sync, QWidget* parent)
    : QWidget(parent)
    , _controller(new OutboxActivityController(outbox, sync, this))
    , _body(new QStackedWidget(this))
    , _rows(new QWidget(this))
    , _rowsLayout(new QVBoxLayout(_rows))
{
    setObjectName(QStringLiteral("outboxActivitySheet"));
    auto* refresh = new KestroIconButton(QStringLiteral("refresh"), QStringLiteral("Refresh list"), this);
    refresh->setObjectName(QStringLiteral("outboxRefreshButton"));
    connect(refresh, &QAbstractButton::clicked, this, [this] { runDetached(_controller->loadItems(), source); });
    // Kept apart from the sheet's own column: show() hands this button to the container's header,
    // as it does the footer.
    _refresh = refresh;

    _footer = new QWidget(this);
    auto* footerRow = new QHBoxLayout(_footer);
    footerRow->setContentsMargins(24, 8, 24, 16);
    _syncNow = new KestroAsyncButton(QStringLiteral("Sync All Now"), _footer);
    _syncNow->setObjectName(QStringLiteral("outboxSyncNowButton"));
    _syncNow->setExpanded(true);
    // Returns the task to the button instead of detaching it as the refresh tap does. The task
    // covers the sync pass and the reload after it.
    _syncNow->setOnPressed([this] { return _controller->syncAllNow(); });
    footerRow->addWidget(_syncNow);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 0, 24, 8);
    _subtitle = new ThemedLabel(QString(), AppTypography::bodySmall(), &KestroColorsExtension::textSecondary, this);
    _subtitle->setObjectName(QStringLiteral("outboxSubtitle"));
    column->addWidget(_subtitle);
    auto* loading = new QLabel(QStringLiteral("Loading..."), _body);
    loading->setObjectName(QStringLiteral("outboxLoading"));
    loading->setAlignment(Qt::AlignCenter);
    _body->insertWidget(loadingPage, loading);
    _body->insertWidget(emptyPage, _buildEmpty());
    _rowsLayout->setContentsMargins(0, 0, 0, 0);
    _rowsLayout->setSpacing(8);
    _body->insertWidget(listPage, _rows);
    // The stretch of 1 gives the body all the height the subtitle leaves.
    column->addWidget(_body, 1);

    // The first load began before this connection existed, so changes it has already signalled
    // were not heard. The direct call draws whatever state it has reached.
    connect(_controller, &NotifierBase::changed, this, &OutboxActivitySheet::_render);
    _render();
}

// Built once and never updated: it shows fixed text, and _render() only decides whether its page
// is the current one.
QWidget* OutboxActivitySheet::_buildEmpty()
{
    auto* empty = new QWidget(_body);
    empty->setObjectName(QStringLiteral("outboxEmpty"));
    auto* column = new QVBoxLayout(empty);
    column->addWidget(new KestroIconTile(QStringLiteral("cloud_done"), 72, &KestroColorsExtension::success, empty,
                                         &KestroColorsExtension::success, KestroIconTile::Shape::circle),
                      0, Qt::AlignHCenter);
    auto* heading = new ThemedLabel(QStringLiteral("Everything Synced"), AppTypography::titleMedium(),
                                    &KestroColorsExtension::textPrimary, empty);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    auto* line = new ThemedLabel(
        QStringLiteral("All offline orders, shifts, and cashier operations are fully reconciled with the cloud."),
        AppTypography::bodySmall(), &KestroColorsExtension::textSecondary, empty);
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    column->addWidget(line);
    return empty;
}

// Makes a complete tile for one row; nothing in it is updated later, since the next full render
// replaces it. Texts, icons and tones come from OutboxRowPresentation, so this method decides only
// layout and fonts.
QWidget* OutboxActivitySheet::_buildRow(const OutboxItem& item, QWidget* parent)
{
    const OutboxRowPresentation row = OutboxRowPresentation::of(item);
    auto* tile = new KestroCard(parent);
    // The id makes the tile's name unique, as in "outboxRow_42". The names inside the tile repeat
    // from row to row, so a lookup by name has to start at the tile.
    tile->setObjectName(QStringLiteral("outboxRow_") + QString::number(item.id));
    if (row.hasDangerBorder) {
        // Changes a copy of the current look, so that everything but the outline stays as the card
        // set it.
        KestroCard::Look look = tile->look();
        look.outline = &KestroColorsExtension::danger;
        look.outlineOpacity = 0.3;
        tile->setLook(look);
    }
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(12, 10, 12, 10);
    auto* line = new QHBoxLayout();
    const KestroColorRole tone = tone_style::colorRole(row.action.tone);
    auto* icon = new KestroIconTile(row.action.icon, 40, tone, tile, tone);
    icon->icon()->setObjectName(QStringLiteral("outboxActionIcon"));
    line->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    auto* top = new QHBoxLayout();
    top->addWidget(
        new ThemedLabel(row.action.label, AppTypography::titleSmall(), &KestroColorsExtension::textPrimary, tile));
    auto* time = new ThemedLabel(row.timeText, AppTypography::tabular(AppTypography::caption()),
                                 &KestroColorsExtension::textMuted, tile);
    time->setObjectName(QStringLiteral("outboxRowTime"));
    top->addWidget(time);
    top->addStretch();
    texts->addLayout(top);
    auto* summary =
        new ThemedLabel(row.summary, AppTypography::bodySmall(), &KestroColorsExtension::textSecondary, tile);
    summary->setObjectName(QStringLiteral("outboxSummary"));
    summary->setWordWrap(true);
    texts->addWidget(summary);
    // The text column takes the spare width, which pushes the status badge to the right edge.
    line->addLayout(texts, 1);
    auto* badge = new KestroBadge(row.status.text, tone_style::badgeVariant(row.status.tone), tile);
    badge->setObjectName(QStringLiteral("outboxStatus"));
    // A status outside the known table carries no icon, and its badge then shows text alone.
    if (row.status.icon) {
        badge->setIcon(AppIcons::icon(*row.status.icon));
    }
    line->addWidget(badge, 0, Qt::AlignTop);
    column->addLayout(line);
    if (row.errorText) {
        auto* error = new ErrorBox(tile, QStringLiteral("info"));
        error->setObjectName(QStringLiteral("outboxError"));
        error->setMessage(*row.errorText);
        column->addWidget(error);
    }
    return tile;
}

// Runs on every controller change, including those the controller passes on from the sync service.
// The subtitle and button are set before the loading check because they follow the service and
// must stay current during a load too.
void OutboxActivitySheet::_render()
{
    const OutboxActivityState& state = _controller->state();
    _subtitle->setText(_controller->subtitle());
    const bool isSyncing = _controller->isSyncing();
    _syncNow->setText(isSyncing ? QStringLiteral("Syncing Queue...") : QStringLiteral("Sync All Now"));
    _syncNow->setIcon(AppIcons::icon(isSyncing ? QStringLiteral("sync") : QStringLiteral("cloud_upload")));
    _syncNow->setLoading(isSyncing);
    // Needs at least one pending row and no running pass: with 0 pending and 3 dead letters the
    // button stays disabled.
    _syncNow->setEnabled(_controller->canSyncNow());
    // The old rows stay in their layout behind the loading page; they are replaced when the load
    // ends.
    if (state.isLoading) {
        _body->setCurrentIndex(loadingPage);
        return;
    }
    // takeAt() passes ownership of the layout item, so it is deleted here. That does not delete
    // its widget, which is handled separately; the trailing stretch has no widget.
    while (QLayoutItem* item = _rowsLayout->takeAt(0)) {
        // Later: the tap that asked for this render may come from one of them.
        if (QWidget* widget = item->widget()) {
            // Until the event loop deletes it, the old tile is still a child of the rows widget
            // and would show through the new ones.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    for (const OutboxItem& item : state.items) {
        _rowsLayout->addWidget(_buildRow(item, _rows));
    }
    // Keeps a short list at the top instead of spreading it over the page. The loop above removes
    // this stretch as well, so stretches do not pile up between renders.
    _rowsLayout->addStretch();
    _body->setCurrentIndex(state.items.isEmpty() ? emptyPage : listPage);
}

// The task ends when the modal does, and its result is not used. The sheet keeps references to
// both services, so they must live as long as it does.
QCoro::Task<> OutboxActivitySheet::show(QWidget* context, OutboxRepository& outbox, OutboxSyncService& sync)
{
    auto* sheet = new OutboxActivitySheet(outbox, sync);
    FluidModalContainer::Parameters parameters;
    parameters.title = QStringLiteral("Offline Sync Queue");
    parameters.leading = new KestroIconTile(QStringLiteral("cloud_sync"), 40, &KestroColorsExtension::accent);
    parameters.headerActions = sheet->refreshButton();
    parameters.child = sheet;
    parameters.footer = sheet->footer();
    parameters.width = width;
    auto* card = new FluidModalContainer(std::move(parameters));
    co_await FluidModalContainer::show<bool>(context, card);
}

// Both services are read now, not when the sheet opens. The entry holds plain pointers, so it must
// not be used after either service is gone.
SheetEntry outboxActivitySheetEntryFor(ProviderContainer& container)
{
    OutboxRepository* outbox = &container.read(outboxRepositoryProvider);
    OutboxSyncService* sync = &container.read(outboxSyncServiceProvider);
    return SheetEntry{[outbox, sync](QWidget* context) { return OutboxActivitySheet::show(context, *outbox, *sync); }};
}
