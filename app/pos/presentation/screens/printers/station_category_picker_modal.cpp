/*
 * Shows the catalogue's categories as chips in a scrolling dialog and hands the chosen ids to a
 * callback. A chip click goes to the controller, whose change signal brings the new state back to
 * _render; the chips hold no selection of their own. The choice leaves the dialog only through the
 * save button, so closing in another way drops it with the controller, which the dialog owns.
 */
#include "pos/presentation/screens/printers/station_category_picker_modal.h"

#include "core/controls/kestro_chip.h"
#include "core/controls/kestro_text_button.h"
#include "core/controls/themed_label.h"
#include "core/theme/app_typography.h"
#include "pos/presentation/components/page_scroll_area.h"
#include "pos/presentation/components/wrap_layout.h"
#include "pos/presentation/screens/printers/printer_settings_parts.h"
#include "ui/dialog_route.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Width of the scrolling chip area; sizeHint adds the side margins of 24 each to it.
constexpr int bodyWidth = 440;
constexpr int bodyMaxHeight = 380;

// A category to route: selected, its label and outline take the accent with a
// check mark before the label.
KestroChip* categoryChip(const StationCategoryChip& chip, QWidget* parent)
{
    auto* button = new KestroChip(chip.name, parent);
    button->setObjectName(QStringLiteral("categoryChip_%1").arg(chip.id));
    button->setLabelTakesTone(true);
    button->setSelected(chip.isSelected);
    button->setIconName(chip.isSelected ? QStringLiteral("check") : QString());
    return button;
}

} // namespace

StationCategoryPickerModal::StationCategoryPickerModal(CatalogNotifier& catalog, QList<qint64> categoryIds,
                                                       OnSave onSave, const QString& stationName, QWidget* parent)
    : KestroDialogFrame({.fill = &KestroColorsExtension::background}, parent)
    , _controller(new StationCategoryPickerController(catalog, std::move(categoryIds), this))
    , _onSave(std::move(onSave))
    , _chipArea(new QWidget(this))
{
    setObjectName(QStringLiteral("stationCategoryPicker"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 16);
    column->setSpacing(16);
    column->addWidget(PrinterSettingsParts::cardHeader(QStringLiteral("category"),
                                                       StationCategoryPickerController::titleFor(stationName),
                                                       StationCategoryPickerController::subtitle, this));
    auto* scroll = pageScrollArea(_chipArea, this);
    scroll->setFixedWidth(bodyWidth);
    scroll->setMaximumHeight(bodyMaxHeight);
    column->addWidget(scroll, 1);
    column->addWidget(_buildActions());
    // The controller filled its state in its own constructor, before this connection existed, so
    // the first drawing has to be asked for explicitly below.
    connect(_controller, &NotifierBase::changed, this, [this] { _render(_controller->state()); });
    _render(_controller->state());
}

// The ids, callback and name are taken by value, so they belong to the coroutine rather than to
// the caller. The catalogue is held by reference and has to live until the dialog is gone.
QCoro::Task<> StationCategoryPickerModal::show(QWidget* context, CatalogNotifier& catalog, QList<qint64> categoryIds,
                                               OnSave onSave, QString stationName)
{
    auto* picker = new StationCategoryPickerModal(catalog, std::move(categoryIds), std::move(onSave), stationName);
    const DialogOptions options;
    co_await showDialog<bool>(context, picker, options);
}

QSize StationCategoryPickerModal::sizeHint() const
{
    // Caps the preferred size at 488 by 580: the body plus 48 for the margins, and its maximum
    // height plus 200 for the header, actions and spacing.
    return QWidget::sizeHint().boundedTo(QSize(bodyWidth + 48, bodyMaxHeight + 200));
}

QWidget* StationCategoryPickerModal::_buildActions()
{
    auto* actions = new QWidget(this);
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    auto* cancel = new KestroTextButton(QStringLiteral("Cancel"), &KestroColorsExtension::textSecondary, {}, actions);
    cancel->setObjectName(QStringLiteral("cancelRoutingButton"));
    connect(cancel, &QAbstractButton::clicked, this, &StationCategoryPickerModal::_close);
    row->addWidget(cancel);
    auto* save = new KestroTextButton(QStringLiteral("Save Routing"), &KestroColorsExtension::accent, {}, actions);
    save->setObjectName(QStringLiteral("saveRoutingButton"));
    connect(save, &QAbstractButton::clicked, this, [this] {
        // The ids are read at the moment of the click, so they include the latest toggle, and are
        // delivered before the dialog starts to close.
        _onSave(_controller->state().selectedIds);
        _close();
    });
    row->addWidget(save);
    return actions;
}

void StationCategoryPickerModal::_render(const StationCategoryPickerState& state)
{
    // Rebuilding is skipped when the chips look the same, for instance after a catalogue change
    // that touched no category. Before the first call the optional is empty and equals no list, so
    // even an empty catalogue gets its text drawn.
    if (_shownChips == state.chips) {
        return;
    }
    _shownChips = state.chips;
    // A widget keeps the layout it has and refuses a second one, so the old layout must go before
    // a new one is installed. Deleting it leaves the chip widgets alive, hence the loop that
    // follows.
    delete _chipArea->layout();
    for (QWidget* old : _chipArea->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // A chip's own click can lead here through toggle, so the chip must not be deleted while
        // its signal is still being delivered. Hiding it takes it off the screen until the event
        // loop deletes it.
        old->hide();
        old->deleteLater();
    }
    if (state.chips.isEmpty()) {
        auto* column = new QVBoxLayout(_chipArea);
        auto* empty = new ThemedLabel(StationCategoryPickerController::emptyText, AppTypography::bodyMedium(),
                                      &KestroColorsExtension::textSecondary, _chipArea);
        empty->setAlignment(Qt::AlignCenter);
        column->addWidget(empty);
        return;
    }
    auto* chips = new WrapLayout(_chipArea, 8);
    for (const StationCategoryChip& chip : state.chips) {
        KestroChip* button = categoryChip(chip, _chipArea);
        // The id is copied because the chip belongs to a state that the next change replaces.
        const qint64 id = chip.id;
        connect(button, &QAbstractButton::clicked, _controller, [this, id] { _controller->toggle(id); });
        chips->addWidget(button);
    }
}

void StationCategoryPickerModal::_close()
{
    PrinterSettingsParts::closeOverlay(this);
}
