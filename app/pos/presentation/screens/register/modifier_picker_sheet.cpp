#include "pos/presentation/screens/register/modifier_picker_sheet.h"

#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_badge.h"
#include "core/controls/kestro_text_field.h"
#include "core/controls/themed_label.h"
#include "core/platform/haptic_feedback.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/utils/currency_formatter.h"
#include "pos/presentation/components/immediate_action.h"
#include "pos/presentation/screens/register/register_style.h"
#include "ui/dialog_route.h"
#include "ui/navigator.h"
#include "ui/route.h"
#include "ui/sheet_route.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int sidebarWidth = 240;

QString priceLine(const MenuOptionValue& value)
{
    return value.price > 0 ? QStringLiteral("+ ") + CurrencyFormatter::format(value.price)
                           : QStringLiteral("Free Option");
}

QToolButton* roundButton(const QString& objectName, const QString& icon, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(AppIcons::icon(icon));
    button->setIconSize(QSize(18, 18));
    button->setFixedSize(36, 36);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Later: the tap that led here may still run in one of them.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

QString groupMark(const ModifierSelection& selection, const MenuOption& group)
{
    if (selection.isGroupFulfilled(group)) {
        return QStringLiteral(" ✓");
    }
    return group.isRequired ? QStringLiteral(" · REQ") : QString();
}

QSize wideSize(QSize window)
{
    return {std::min(static_cast<int>(window.width() * 0.92), 880),
            std::min(static_cast<int>(window.height() * 0.88), 620)};
}

} // namespace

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
    choicesScroll->setWidget(_choicesHolder);
    if (_isWide) {
        _body = new QHBoxLayout();
        _body->setSpacing(0);
        _body->addWidget(_groupsHolder);
        _body->addWidget(choicesScroll, 1);
        column->addLayout(_body, 1);
    } else {
        _body = nullptr;
        // The tabs scroll sideways when they do not fit.
        auto* tabs = new QScrollArea(this);
        tabs->setFrameShape(QFrame::NoFrame);
        tabs->setWidgetResizable(true);
        tabs->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        tabs->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        tabs->setFixedHeight(64);
        tabs->setWidget(_groupsHolder);
        column->addWidget(tabs);
        column->addWidget(choicesScroll, 1);
    }
    column->addWidget(_buildFooter());
    connect(_selection, &NotifierBase::changed, this, &ModifierPickerSheet::_render);
    _render();
}

ModifierPickerSheet::~ModifierPickerSheet() = default;

QSize ModifierPickerSheet::sizeHint() const
{
    if (_isWide) {
        return wideSize(_windowSize);
    }
    return {_windowSize.width(), std::min(static_cast<int>(_windowSize.height() * 0.88), 680)};
}

QCoro::Task<> ModifierPickerSheet::show(QWidget* context, MenuItem item, const Clock& clock,
                                        std::function<void(const ModifierChoice&)> onConfirm)
{
    Navigator* root = Navigator::rootOf(context);
    const QSize window = root != nullptr ? root->size() : context->window()->size();
    auto* sheet = new ModifierPickerSheet(item, clock, window, std::move(onConfirm));
    QPointer<ModifierPickerSheet> guard(sheet);
    co_await Navigator::presentOverlay<bool>(context, routeFor(sheet));
    // However it closed, nothing it scheduled may still add a line.
    if (guard) {
        guard->selection().cancelTimers();
    }
}

Route* ModifierPickerSheet::routeFor(ModifierPickerSheet* sheet)
{
    if (sheet->_isWide) {
        sheet->setFixedSize(wideSize(sheet->_windowSize));
        return new DialogRoute(sheet);
    }
    SheetOptions options;
    options.maxHeightFraction = 0.88;
    return new SheetRoute(sheet, options);
}

void ModifierPickerSheet::hideEvent(QHideEvent* event)
{
    _selection->cancelTimers();
    QWidget::hideEvent(event);
}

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
    _handedness = new QWidget(header);
    auto* segments = new QHBoxLayout(_handedness);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(2);
    for (const bool isRight : {false, true}) {
        auto* segment = new QPushButton(
            AppIcons::icon(isRight ? QStringLiteral("format_align_right") : QStringLiteral("format_align_left")),
            isRight ? QStringLiteral("Right") : QStringLiteral("Left"), _handedness);
        segment->setObjectName(isRight ? QStringLiteral("modifierHandRight") : QStringLiteral("modifierHandLeft"));
        segment->setCheckable(true);
        connect(segment, &QPushButton::clicked, this, [this, isRight] { _selection->setRightHanded(isRight); });
        segments->addWidget(segment);
    }
    _handedness->setVisible(_isWide);
    row->addWidget(_handedness);
    auto* autoAdvance = new QPushButton(header);
    autoAdvance->setObjectName(QStringLiteral("modifierAutoAdvance"));
    autoAdvance->setCheckable(true);
    connect(autoAdvance, &QPushButton::clicked, this, [this] {
        HapticFeedback::perform(HapticKind::selectionClick);
        _selection->toggleAutoAdvance();
    });
    _autoAdvance = autoAdvance;
    row->addWidget(autoAdvance);
    auto* close = roundButton(QStringLiteral("modifierClose"), QStringLiteral("close"), header);
    close->setToolTip(QStringLiteral("Close"));
    connect(close, &QToolButton::clicked, this, [this] { _closeWith(false); });
    row->addWidget(close);
    return header;
}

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
    connect(_note, &KestroTextField::textChanged, _selection, &ModifierSelection::setNote);
    column->addWidget(_note);
    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    auto* less = roundButton(QStringLiteral("modifierQuantityLess"), QStringLiteral("remove"), footer);
    auto* more = roundButton(QStringLiteral("modifierQuantityMore"), QStringLiteral("add"), footer);
    _less = less;
    _quantity = new ThemedLabel(QString(), AppTypography::titleMedium(), &KestroColorsExtension::textPrimary, footer);
    _quantity->setObjectName(QStringLiteral("modifierQuantity"));
    _quantity->setAlignment(Qt::AlignCenter);
    _quantity->setMinimumWidth(28);
    connect(less, &QToolButton::clicked, this, [this] {
        HapticFeedback::perform(HapticKind::selectionClick);
        _selection->changeQuantity(-1);
    });
    connect(more, &QToolButton::clicked, this, [this] {
        HapticFeedback::perform(HapticKind::selectionClick);
        _selection->changeQuantity(+1);
    });
    _confirm = new KestroAsyncButton(QString(), footer);
    _confirm->setObjectName(QStringLiteral("modifierConfirm"));
    _confirm->setExpanded(true);
    _confirm->setOnPressed(immediate([this] { _selection->confirm(); }));
    row->addWidget(less);
    row->addWidget(_quantity);
    row->addWidget(more);
    row->addWidget(_confirm, 1);
    column->addLayout(row);
    return footer;
}

void ModifierPickerSheet::_render()
{
    const ModifierSelectionState& state = _selection->state();
    if (_body != nullptr) {
        // The sidebar sits on the side of the cashier's hand.
        _body->setDirection(state.isRightHanded ? QBoxLayout::RightToLeft : QBoxLayout::LeftToRight);
    }
    for (auto* segment : _handedness->findChildren<QPushButton*>()) {
        segment->setChecked((segment->objectName() == QStringLiteral("modifierHandRight")) == state.isRightHanded);
    }
    _autoAdvance->setChecked(state.isAutoAdvance);
    _autoAdvance->setText(state.isAutoAdvance ? QStringLiteral("Auto-Advance ON") : QStringLiteral("Auto-Advance OFF"));
    _quantity->setText(QString::number(state.quantity));
    _less->setEnabled(state.quantity > 1);
    const bool isValid = _selection->isFormValid();
    _confirm->setText(isValid ? QStringLiteral("Add to Order — ") + CurrencyFormatter::format(_selection->totalPrice())
                              : QStringLiteral("Select Required Options"));
    _confirm->setVariant(isValid ? KestroButtonVariant::primary : KestroButtonVariant::outline);
    _confirm->setEnabled(isValid);
    _renderGroups();
    _renderChoices();
}

void ModifierPickerSheet::_renderGroups()
{
    clearLayout(_groups);
    const MenuOption* active = _selection->activeGroup();
    for (const MenuOption& group : _selection->item().options) {
        const QString label = _isWide
            ? group.optionName + groupMark(*_selection, group) + QLatin1Char('\n') + _selection->previewText(group)
            : group.optionName + groupMark(*_selection, group);
        auto* row = new QPushButton(label, _groupsHolder);
        row->setObjectName(QStringLiteral("modifierGroup_%1").arg(group.menuOptionId));
        row->setCheckable(true);
        row->setChecked(active != nullptr && active->menuOptionId == group.menuOptionId);
        row->setMinimumHeight(_isWide ? 56 : 40);
        const qint64 id = group.menuOptionId;
        connect(row, &QPushButton::clicked, this, [this, id] { _selection->showGroup(id); });
        _groups->addWidget(row);
    }
    if (_isWide) {
        _groups->addStretch();
    }
}

void ModifierPickerSheet::_renderChoices()
{
    clearLayout(_choices);
    const MenuOption* group = _selection->activeGroup();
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
    const int columns = _windowSize.width() >= twoColumnsFromWidth ? 2 : 1;
    for (qsizetype index = 0; index < group->values.size(); ++index) {
        cards->addWidget(_choiceCard(*group, group->values[index]), static_cast<int>(index / columns),
                         static_cast<int>(index % columns));
    }
    _choices->addWidget(grid);
    if (const MenuOption* next = _selection->nextGroup()) {
        auto* nextButton = new KestroAsyncButton(QStringLiteral("Next: %1 →").arg(next->optionName), _choicesHolder);
        nextButton->setObjectName(QStringLiteral("modifierNext"));
        nextButton->setOnPressed(immediate([this] { _selection->showNextGroup(); }));
        _choices->addWidget(nextButton, 0, Qt::AlignRight);
    }
    _choices->addStretch();
}

QWidget* ModifierPickerSheet::_choiceCard(const MenuOption& group, const MenuOptionValue& value)
{
    const qint64 count = _selection->countOf(group, value);
    const QString objectName = QStringLiteral("modifierChoice_%1_%2").arg(group.menuOptionId).arg(value.optionValueId);
    const QString text = value.name + QLatin1Char('\n') + priceLine(value);
    if (!group.isQuantity()) {
        auto* card = new QPushButton(
            AppIcons::icon(count >= 1 ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked")),
            text, _choicesHolder);
        card->setObjectName(objectName);
        card->setCheckable(true);
        card->setChecked(count >= 1);
        card->setMinimumHeight(60);
        const MenuOption groupCopy = group;
        const MenuOptionValue valueCopy = value;
        connect(card, &QPushButton::clicked, this, [this, groupCopy, valueCopy] {
            HapticFeedback::perform(HapticKind::selectionClick);
            _selection->select(groupCopy, valueCopy);
        });
        return card;
    }
    auto* card = new QWidget(_choicesHolder);
    card->setObjectName(objectName);
    auto* row = new QHBoxLayout(card);
    row->addWidget(new ThemedLabel(text, AppTypography::bodyMedium(), &KestroColorsExtension::textPrimary, card), 1);
    auto* less = roundButton(objectName + QStringLiteral("_less"), QStringLiteral("remove"), card);
    less->setEnabled(count > 0);
    auto* shown =
        new ThemedLabel(QString::number(count), AppTypography::labelLarge(), &KestroColorsExtension::textPrimary, card);
    auto* more = roundButton(objectName + QStringLiteral("_more"), QStringLiteral("add"), card);
    const MenuOption groupCopy = group;
    const MenuOptionValue valueCopy = value;
    connect(less, &QToolButton::clicked, this, [this, groupCopy, valueCopy] {
        HapticFeedback::perform(HapticKind::selectionClick);
        _selection->changeCount(groupCopy, valueCopy, -1);
    });
    connect(more, &QToolButton::clicked, this, [this, groupCopy, valueCopy] {
        HapticFeedback::perform(HapticKind::selectionClick);
        _selection->changeCount(groupCopy, valueCopy, +1);
    });
    row->addWidget(less);
    row->addWidget(shown);
    row->addWidget(more);
    return card;
}

void ModifierPickerSheet::_confirmed(const ModifierChoice& choice)
{
    if (_onConfirm) {
        _onConfirm(choice);
    }
    _closeWith(true);
}

void ModifierPickerSheet::_closeWith(bool isConfirmed)
{
    _selection->cancelTimers();
    if (Route* route = Route::of(this); route != nullptr && Route::isMounted(this)) {
        route->complete(isConfirmed);
    }
}

void ModifierPickerSheet::changeEvent(QEvent* event)
{
    RegisterStyle::follow(*this, event);
    QWidget::changeEvent(event);
}
