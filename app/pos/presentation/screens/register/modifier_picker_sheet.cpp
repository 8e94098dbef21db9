/*
 * Builds the option picker's widgets and keeps them in step with a ModifierSelection, which holds
 * the choices, prices and timers. Taps and the typed note go to the selection; its changed signal
 * comes back to _render, which updates the lasting controls and rebuilds the groups and choices
 * from scratch. A confirmation, tapped or timed, returns through the callback given to the
 * selection, runs _onConfirm and then completes the route with true, while the close button
 * completes it with false. The header and footer must be built before the first _render, which
 * writes to the controls they create.
 */
#include "pos/presentation/screens/register/modifier_picker_sheet.h"

#include "core/controls/icon_view.h"
#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_badge.h"
#include "core/controls/kestro_card.h"
#include "core/controls/kestro_chip.h"
#include "core/controls/kestro_choice_card.h"
#include "core/controls/kestro_icon_button.h"
#include "core/controls/kestro_segmented_choice.h"
#include "core/controls/kestro_stepper.h"
#include "core/controls/kestro_text_field.h"
#include "core/controls/themed_label.h"
#include "core/platform/haptic_feedback.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/utils/currency_formatter.h"
#include "ui/dialog_route.h"
#include "ui/navigator.h"
#include "ui/route.h"
#include "ui/sheet_route.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int sidebarWidth = 240;

// A price of zero or below reads "Free Option"; the plus sign stands before positive amounts only.
QString priceLine(const MenuOptionValue& value)
{
    return value.price > 0 ? QStringLiteral("+ ") + CurrencyFormatter::format(value.price)
                           : QStringLiteral("Free Option");
}

// Empties a layout so that a render can refill it. Deleting a layout item does not delete its
// widget, hence the separate steps. Nested layouts are not walked and their widgets would stay
// behind in the holder, so _groups and _choices must be given widgets and stretches, not bare
// layouts.
void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Later: the tap that led here may still run in one of them.
            widget->hide();
            // The deletion waits for the event loop, so without the hide above the old widget
            // could still be drawn beside its replacement.
            widget->deleteLater();
        }
        delete item;
    }
}

// The mark at a group's end: a check when it is fulfilled, else "REQ" when it
// is required, else none.
QWidget* groupMark(const ModifierSelection& selection, const MenuOption& group, QWidget* parent)
{
    // Asked first, so a required group loses its "REQ" once it is filled. An optional group
    // without a minimum is fulfilled at a count of zero and shows the check untouched.
    if (selection.isGroupFulfilled(group)) {
        return new IconView(QStringLiteral("check_circle"), 20, &KestroColorsExtension::success, parent);
    }
    if (group.isRequired) {
        return new KestroBadge(QStringLiteral("REQ"), KestroBadgeVariant::danger, parent);
    }
    return nullptr;
}

// A share of the window with a ceiling on both sides, fractions cut off: 1280 × 800 gives 880 ×
// 620, while 640 × 480 gives 588 × 422.
QSize wideSize(QSize window)
{
    return {std::min(static_cast<int>(window.width() * 0.92), 880),
            std::min(static_cast<int>(window.height() * 0.88), 620)};
}

} // namespace

// The selection is a child of this widget, so its callback, which captures the widget, goes away
// with it. It is made in the initialiser list because _buildHeader already reads the item from it.
// The window size is kept as given here: a later resize changes neither the choice of sidebar or
// tabs nor the number of columns.
ModifierPickerSheet::ModifierPickerSheet(const MenuItem& item, const Clock& clock, QSize windowSize,
                                         std::function<void(const ModifierChoice&)> onConfirm, QWidget* parent)
    : QWidget(parent)
    , _windowSize(windowSize)
    , _isWide(windowSize.width() >= wideFromWidth)
    , _onConfirm(std::move(onConfirm))
    , _selection(new ModifierSelection(
          item, clock, [this](const ModifierChoice& choice) { _confirmed(choice); }, this))
{
    setObjectName(QStringLiteral("modifierPicker"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, _isWide ? 0 : 8, 0, 0);
    column->setSpacing(0);
    column->addWidget(_buildHeader());
    _groupsHolder = new QWidget(this);
    _groupsHolder->setObjectName(QStringLiteral("modifierGroups"));
    // Both branches store into the same QBoxLayout pointer, so _renderGroups fills a sidebar
    // column or a row of tabs with the same calls.
    if (_isWide) {
        _groupsHolder->setFixedWidth(sidebarWidth);
        _groups = new QVBoxLayout(_groupsHolder);
    } else {
        _groups = new QHBoxLayout(_groupsHolder);
    }
    _groups->setContentsMargins(12, 8, 12, 8);
    _groups->setSpacing(6);
    auto* choicesScroll = new QScrollArea(this);
    choicesScroll->setFrameShape(QFrame::NoFrame);
    choicesScroll->setWidgetResizable(true);
    _choicesHolder = new QWidget();
    _choicesHolder->setObjectName(QStringLiteral("modifierChoices"));
    _choices = new QVBoxLayout(_choicesHolder);
    _choices->setContentsMargins(16, 12, 16, 12);
    _choices->setSpacing(10);
    // The holder gets its layout before setWidget, as QScrollArea requires. It has no parent until
    // this call, which hands it to the scroll area.
    choicesScroll->setWidget(_choicesHolder);
    if (_isWide) {
        _body = new QHBoxLayout();
        _body->setSpacing(0);
        _body->addWidget(_groupsHolder);
        _body->addWidget(choicesScroll, 1);
        column->addLayout(_body, 1);
    } else {
        // Null tells _render that there is no sidebar to move from side to side.
        _body = nullptr;
        // The tabs scroll sideways when they do not fit.
        auto* tabs = new QScrollArea(this);
        tabs->setFrameShape(QFrame::NoFrame);
        tabs->setWidgetResizable(true);
        tabs->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        tabs->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        tabs->setFixedHeight(64);
        // Moves the groups holder from the picker into the scroll area, which owns it from here
        // on.
        tabs->setWidget(_groupsHolder);
        column->addWidget(tabs);
        column->addWidget(choicesScroll, 1);
    }
    column->addWidget(_buildFooter());
    connect(_selection, &NotifierBase::changed, this, &ModifierPickerSheet::_render);
    // The selection applied its defaults in its own constructor, before the connection above
    // existed, so the first render has to be called by hand.
    _render();
}

ModifierPickerSheet::~ModifierPickerSheet() = default;

// Wide windows get the size that routeFor also fixes. Narrow ones get the full width and 88 % of
// the height, up to 680: a 390 × 844 window gives 390 × 680, a 390 × 640 one gives 390 × 563.
QSize ModifierPickerSheet::sizeHint() const
{
    if (_isWide) {
        return wideSize(_windowSize);
    }
    return {_windowSize.width(), std::min(static_cast<int>(_windowSize.height() * 0.88), 680)};
}

// Sizes the picker by the root navigator, or by the context's own window when there is none. The
// item is taken by value, so the coroutine does not depend on the caller's copy while it waits.
QCoro::Task<> ModifierPickerSheet::show(QWidget* context, MenuItem item, const Clock& clock,
                                        std::function<void(const ModifierChoice&)> onConfirm)
{
    Navigator* root = Navigator::rootOf(context);
    const QSize window = root != nullptr ? root->size() : context->window()->size();
    auto* sheet = new ModifierPickerSheet(item, clock, window, std::move(onConfirm));
    // The sheet may be gone by the time the await resumes; the QPointer then reads null, where a
    // plain pointer would dangle.
    QPointer<ModifierPickerSheet> guard(sheet);
    // The bool is what _closeWith completes the route with. It is dropped here because a confirmed
    // choice has already gone out through onConfirm.
    co_await Navigator::presentOverlay<bool>(context, routeFor(sheet));
    // However it closed, nothing it scheduled may still add a line.
    if (guard) {
        guard->selection().cancelTimers();
    }
}

// The branch follows _isWide, fixed at construction, so the route and the inner layout always
// agree.
Route* ModifierPickerSheet::routeFor(ModifierPickerSheet* sheet)
{
    if (sheet->_isWide) {
        sheet->setFixedSize(wideSize(sheet->_windowSize));
        return new DialogRoute(sheet);
    }
    SheetOptions options;
    // The same fraction as in sizeHint; a smaller one here could hold the sheet below the height
    // the picker asks for.
    options.maxHeightFraction = 0.88;
    return new SheetRoute(sheet, options);
}

// Covers a picker hidden by other means than _closeWith: a pending auto-confirm must not add a
// line while the picker is out of sight.
void ModifierPickerSheet::hideEvent(QHideEvent* event)
{
    _selection->cancelTimers();
    QWidget::hideEvent(event);
}

// Built once and not rebuilt by _render, so the name and description stay as they were at
// construction. The chip starts without text; _render supplies it.
QWidget* ModifierPickerSheet::_buildHeader()
{
    const MenuItem& item = _selection->item();
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 14, 12, 14);
    row->setSpacing(10);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* name = new ThemedLabel(item.name, AppTypography::titleMedium(), &KestroColorsExtension::textPrimary, header);
    name->setObjectName(QStringLiteral("modifierItemName"));
    texts->addWidget(name);
    if (!item.description.isEmpty()) {
        texts->addWidget(new ThemedLabel(item.description, AppTypography::bodySmall(),
                                         &KestroColorsExtension::textSecondary, header));
    }
    row->addLayout(texts, 1);
    _handedness = new KestroSegmentedChoice(
        {{QStringLiteral("Left"), QStringLiteral("format_align_left"), QStringLiteral("modifierHandLeft")},
         {QStringLiteral("Right"), QStringLiteral("format_align_right"), QStringLiteral("modifierHandRight")}},
        header);
    // Index 1 is "Right", the second entry above. _render maps the state back with the same
    // numbering, so reordering the entries means changing both places.
    connect(_handedness, &KestroSegmentedChoice::chosen, this,
            [this](int index) { _selection->setRightHanded(index == 1); });
    // Without a sidebar there is no side to choose. The control is still created, because _render
    // writes to it in both layouts.
    _handedness->setVisible(_isWide);
    row->addWidget(_handedness);
    // A pill with a dot: the dot takes the accent while auto-advance is on.
    _autoAdvance = new KestroChip(QString(), header);
    _autoAdvance->setObjectName(QStringLiteral("modifierAutoAdvance"));
    _autoAdvance->setIconName(QStringLiteral("circle"));
    connect(_autoAdvance, &QAbstractButton::clicked, this, [this] {
        HapticFeedback::perform(HapticKind::selectionClick);
        _selection->toggleAutoAdvance();
    });
    row->addWidget(_autoAdvance);
    auto* close = new KestroIconButton(QStringLiteral("close"), QStringLiteral("Close"), header);
    close->setObjectName(QStringLiteral("modifierClose"));
    connect(close, &QAbstractButton::clicked, this, [this] { _closeWith(false); });
    row->addWidget(close);
    return header;
}

// These controls live as long as the picker, so the note field keeps its text and cursor while the
// groups and choices are rebuilt around it.
QWidget* ModifierPickerSheet::_buildFooter()
{
    auto* footer = new QWidget(this);
    auto* column = new QVBoxLayout(footer);
    column->setContentsMargins(16, 10, 16, 14);
    column->setSpacing(10);
    _note = new KestroTextField(footer);
    _note->setObjectName(QStringLiteral("modifierNote"));
    _note->setPrefixIcon(AppIcons::icon(QStringLiteral("sticky_note_2")));
    _note->setPlaceholder(QStringLiteral("Kitchen instruction: e.g. Extra hot, no sugar, sauce on side..."));
    // Goes straight to the selection, which keeps the note outside its state, so typing does not
    // set off a render.
    connect(_note, &KestroTextField::textChanged, _selection, &ModifierSelection::setNote);
    column->addWidget(_note);
    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    _quantity = new KestroStepper({QStringLiteral("modifierQuantityLess"), QStringLiteral("modifierQuantity"),
                                   QStringLiteral("modifierQuantityMore")},
                                  footer);
    connect(_quantity, &KestroStepper::decreased, this, [this] {
        HapticFeedback::perform(HapticKind::selectionClick);
        _selection->changeQuantity(-1);
    });
    connect(_quantity, &KestroStepper::increased, this, [this] {
        HapticFeedback::perform(HapticKind::selectionClick);
        _selection->changeQuantity(+1);
    });
    _confirm = new KestroAsyncButton(QString(), footer);
    _confirm->setObjectName(QStringLiteral("modifierConfirm"));
    _confirm->setExpanded(true);
    // Does not close the picker itself: confirm() checks the form again and calls back into
    // _confirmed, the same path the auto-confirm timer takes.
    _confirm->setOnTap([this] { _selection->confirm(); });
    row->addWidget(_quantity);
    row->addWidget(_confirm, 1);
    column->addLayout(row);
    return footer;
}

// Runs on the selection's changed signal and reads everything afresh from it, so no control has to
// remember what it showed before.
void ModifierPickerSheet::_render()
{
    const ModifierSelectionState& state = _selection->state();
    // The sidebar was added to _body first, so RightToLeft puts it on the right without taking any
    // widget out of the layout.
    if (_body != nullptr) {
        // The sidebar sits on the side of the cashier's hand.
        _body->setDirection(state.isRightHanded ? QBoxLayout::RightToLeft : QBoxLayout::LeftToRight);
    }
    _handedness->setSelected(state.isRightHanded ? 1 : 0);
    _autoAdvance->setSelected(state.isAutoAdvance);
    _autoAdvance->setText(state.isAutoAdvance ? QStringLiteral("Auto-Advance ON") : QStringLiteral("Auto-Advance OFF"));
    _quantity->setValue(QString::number(state.quantity));
    // Mirrors the floor of one in changeQuantity.
    _quantity->setCanDecrease(state.quantity > 1);
    // One test drives the text, the look and the enabled state together. The price shown covers
    // the whole quantity, not one piece.
    const bool isValid = _selection->isFormValid();
    _confirm->setText(isValid ? QStringLiteral("Add to Order — ") + CurrencyFormatter::format(_selection->totalPrice())
                              : QStringLiteral("Select Required Options"));
    _confirm->setVariant(isValid ? KestroButtonVariant::primary : KestroButtonVariant::outline);
    _confirm->setEnabled(isValid);
    _renderGroups();
    _renderChoices();
}

// Rebuilds the rows or tabs in menu order. A click on one changes the state and so leads back here
// while that button is still handling its click, which is why clearLayout defers the deletion.
void ModifierPickerSheet::_renderGroups()
{
    clearLayout(_groups);
    const MenuOption* active = _selection->activeGroup();
    for (const MenuOption& group : _selection->item().options) {
        // Compared with activeGroup() rather than the stored id, so the first group is highlighted
        // when the stored id matches none.
        const bool isActive = active != nullptr && active->menuOptionId == group.menuOptionId;
        QAbstractButton* row = _isWide ? _groupRow(group, isActive) : _groupTab(group, isActive);
        row->setObjectName(QStringLiteral("modifierGroup_%1").arg(group.menuOptionId));
        // The lambda runs after this loop has ended, so it takes the id by value instead of the
        // loop's reference.
        const qint64 id = group.menuOptionId;
        connect(row, &QAbstractButton::clicked, this, [this, id] { _selection->showGroup(id); });
        _groups->addWidget(row);
    }
    // Pushes the sidebar rows to the top. The stretch is a layout item without a widget, and
    // clearLayout removes it before the next fill.
    if (_isWide) {
        _groups->addStretch();
    }
}

// A sidebar row: the name over a preview of what is chosen, with the group's mark at the end.
QAbstractButton* ModifierPickerSheet::_groupRow(const MenuOption& group, bool isActive)
{
    auto* row = new KestroChoiceCard(_groupsHolder);
    row->setText(group.optionName);
    row->setChosen(isActive);
    row->setMinimumHeight(56);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 6, 10, 6);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(0);
    texts->addWidget(
        new ThemedLabel(group.optionName, AppTypography::titleSmall(), &KestroColorsExtension::textPrimary, row));
    auto* preview =
        new ThemedLabel(_selection->previewText(group), AppTypography::bodySmall(),
                        isActive ? &KestroColorsExtension::accentStrong : &KestroColorsExtension::textSecondary, row);
    preview->setObjectName(QStringLiteral("modifierGroupPreview"));
    texts->addWidget(preview);
    line->addLayout(texts, 1);
    // groupMark may give null, for instance for an optional group holding more than its maximum,
    // and the row then ends with its texts.
    if (QWidget* mark = groupMark(*_selection, group, row)) {
        line->addWidget(mark);
    }
    return row;
}

// The narrow counterpart of _groupRow. It has no room for a preview, so the state shows as a
// trailing check or as " · REQ" after the name, fulfilment again being tested first.
QAbstractButton* ModifierPickerSheet::_groupTab(const MenuOption& group, bool isActive)
{
    auto* tab = new KestroChip(group.optionName, _groupsHolder);
    tab->setSelected(isActive);
    if (_selection->isGroupFulfilled(group)) {
        tab->setTrailingIconName(QStringLiteral("check_circle"));
    } else if (group.isRequired) {
        tab->setText(group.optionName + QStringLiteral(" · REQ"));
    }
    return tab;
}

// Rebuilds the active group's page: heading with badge, grid of choices, and a button to the next
// group if there is one.
void ModifierPickerSheet::_renderChoices()
{
    clearLayout(_choices);
    const MenuOption* group = _selection->activeGroup();
    // Null means that the item has no option groups. Such an item can still be confirmed, since no
    // group is left unfulfilled.
    if (group == nullptr) {
        _choices->addWidget(new ThemedLabel(QStringLiteral("No options available"), AppTypography::bodyMedium(),
                                            &KestroColorsExtension::textSecondary, _choicesHolder));
        _choices->addStretch();
        return;
    }
    auto* heading = new QWidget(_choicesHolder);
    auto* headingRow = new QHBoxLayout(heading);
    headingRow->setContentsMargins(0, 0, 0, 0);
    headingRow->addWidget(new ThemedLabel(QStringLiteral("Select ") + group->optionName, AppTypography::titleSmall(),
                                          &KestroColorsExtension::textPrimary, heading),
                          1);
    const bool isFulfilled = _selection->isGroupFulfilled(*group);
    // An optional group keeps its neutral badge whatever is chosen; the badge of a required one
    // changes once the group is fulfilled.
    auto* badge = group->isRequired
        ? new KestroBadge(isFulfilled ? QStringLiteral("Required ✓") : QStringLiteral("Required Option"),
                          isFulfilled ? KestroBadgeVariant::success : KestroBadgeVariant::warning, heading)
        : new KestroBadge(QStringLiteral("Optional Choice"), KestroBadgeVariant::neutral, heading);
    badge->setObjectName(QStringLiteral("modifierGroupBadge"));
    headingRow->addWidget(badge);
    _choices->addWidget(heading);
    auto* grid = new QWidget(_choicesHolder);
    auto* cards = new QGridLayout(grid);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(10);
    // The threshold lies above wideFromWidth, so a window from 600 to 699 wide has the sidebar but
    // a single column of choices.
    const int columns = _windowSize.width() >= twoColumnsFromWidth ? 2 : 1;
    // Fills row by row. With two columns, index 3 lands in row 1, column 1, and index 4 starts row
    // 2.
    for (qsizetype index = 0; index < group->values.size(); ++index) {
        cards->addWidget(_choiceCard(*group, group->values[index]), static_cast<int>(index / columns),
                         static_cast<int>(index % columns));
    }
    _choices->addWidget(grid);
    // Left out on the last group, where the footer's confirm button is the next step.
    if (const MenuOption* next = _selection->nextGroup()) {
        auto* nextButton = new KestroAsyncButton(QStringLiteral("Next: %1 →").arg(next->optionName), _choicesHolder);
        nextButton->setObjectName(QStringLiteral("modifierNext"));
        nextButton->setOnTap([this] { _selection->showNextGroup(); });
        _choices->addWidget(nextButton, 0, Qt::AlignRight);
    }
    _choices->addStretch();
}

// Quantity groups get a card with a stepper, the others a card that is itself the button. Neither
// changes its own look on a tap: the selection changes and the next render builds a new card.
QWidget* ModifierPickerSheet::_choiceCard(const MenuOption& group, const MenuOptionValue& value)
{
    const qint64 count = _selection->countOf(group, value);
    // Holds both ids, the same pair that keys the counts. The stepper's parts below extend this
    // name.
    const QString objectName = QStringLiteral("modifierChoice_%1_%2").arg(group.menuOptionId).arg(value.optionValueId);
    const bool isSelected = count >= 1;
    // Copied for the lambdas, which run after this call has returned and must not hold its
    // references.
    const MenuOption groupCopy = group;
    const MenuOptionValue valueCopy = value;
    if (!group.isQuantity()) {
        // The whole card selects; its radio shows the choice.
        auto* card = new KestroChoiceCard(_choicesHolder);
        card->setObjectName(objectName);
        card->setText(value.name);
        card->setShowsRadio(true);
        card->setChosen(isSelected);
        card->setMinimumHeight(60);
        card->setLayout(_choiceTexts(value, isSelected));
        // A second tap on a chosen card clears it in a checkbox group but leaves it chosen in a
        // single-select one; select() decides.
        connect(card, &QAbstractButton::clicked, this, [this, groupCopy, valueCopy] {
            HapticFeedback::perform(HapticKind::selectionClick);
            _selection->select(groupCopy, valueCopy);
        });
        return card;
    }
    // Only the stepper reacts: the card shows the count.
    auto* card = new KestroCard(
        isSelected ? KestroCard::Look::tinted(&KestroColorsExtension::accent) : KestroCard::Look{}, _choicesHolder);
    card->setObjectName(objectName);
    QHBoxLayout* row = _choiceTexts(value, isSelected);
    auto* stepper = new KestroStepper({objectName + QStringLiteral("_less"), objectName + QStringLiteral("_count"),
                                       objectName + QStringLiteral("_more")},
                                      card);
    stepper->setValue(QString::number(count));
    // Keeps the count from going below zero. The group's maximum is not passed to the stepper;
    // changeCount ignores a tap that would exceed it.
    stepper->setCanDecrease(count > 0);
    connect(stepper, &KestroStepper::decreased, this, [this, groupCopy, valueCopy] {
        HapticFeedback::perform(HapticKind::selectionClick);
        _selection->changeCount(groupCopy, valueCopy, -1);
    });
    connect(stepper, &KestroStepper::increased, this, [this, groupCopy, valueCopy] {
        HapticFeedback::perform(HapticKind::selectionClick);
        _selection->changeCount(groupCopy, valueCopy, +1);
    });
    // The stepper joins the row after the texts, which carry the stretch, so it sits at the card's
    // far end.
    row->addWidget(stepper);
    card->setLayout(row);
    return card;
}

// The returned layout has no parent, so the caller must install it on a card. The labels start out
// under _choicesHolder and move to the card when setLayout adopts them; from then on they are
// deleted together with it.
QHBoxLayout* ModifierPickerSheet::_choiceTexts(const MenuOptionValue& value, bool isSelected)
{
    auto* row = new QHBoxLayout();
    row->setContentsMargins(12, 8, 12, 8);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    texts->addWidget(new ThemedLabel(value.name, isSelected ? AppTypography::titleSmall() : AppTypography::bodyMedium(),
                                     &KestroColorsExtension::textPrimary, _choicesHolder));
    auto* price = new ThemedLabel(
        priceLine(value), AppTypography::bodySmall(),
        isSelected ? &KestroColorsExtension::accentStrong : &KestroColorsExtension::textSecondary, _choicesHolder);
    price->setObjectName(QStringLiteral("modifierChoicePrice"));
    texts->addWidget(price);
    row->addLayout(texts, 1);
    return row;
}

// Called by the selection's confirm(), which passes its guard once, so _onConfirm cannot run
// twice. It runs before the route completes, so the choice is delivered before show() resumes.
void ModifierPickerSheet::_confirmed(const ModifierChoice& choice)
{
    if (_onConfirm) {
        _onConfirm(choice);
    }
    _closeWith(true);
}

// The shared way out for the close button and a confirmation. Timers stop first, so an
// auto-confirm cannot fire while the route is closing.
void ModifierPickerSheet::_closeWith(bool isConfirmed)
{
    _selection->cancelTimers();
    // Without a route, or when the picker is not mounted, stopping the timers is all that happens.
    if (Route* route = Route::of(this); route != nullptr && Route::isMounted(this)) {
        route->complete(isConfirmed);
    }
}
