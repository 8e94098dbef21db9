/*
 * Shows a stepper row per denomination and keeps the rows, the total and two callbacks in step
 * with one count object. A step changes the count first, then redraws its row, then updates the
 * total and reports it. Rows are kept in the order of the items, and that shared index links a key
 * to its widgets. Resizing only moves the existing row frames between one and two columns; the
 * counts are not touched.
 */
#include "pos/presentation/screens/shift/denomination_counter.h"

#include "core/controls/icon_view.h"
#include "core/controls/kestro_card.h"
#include "core/controls/kestro_stepper.h"
#include "core/controls/themed_label.h"
#include "core/theme/app_typography.h"
#include "core/utils/currency_formatter.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int rowHeight = 68;
constexpr int rowGap = 8;
constexpr int columnGap = 12;
constexpr int labelChipWidth = 56;
constexpr int totalHeight = 48;

} // namespace

DenominationCounter::DenominationCounter(TotalCallback onTotal, ChangeCallback onChange, QList<DenominationItem> items,
                                         QWidget* parent)
    : QWidget(parent)
    , _count(std::move(items))
    , _onTotal(std::move(onTotal))
    , _onChange(std::move(onChange))
{
    setObjectName(QStringLiteral("denominationCounter"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    _grid = new QGridLayout();
    _grid->setHorizontalSpacing(columnGap);
    _grid->setVerticalSpacing(rowGap);
    // Each row is built before it is rendered, because rendering looks up its widgets in `_rows`.
    for (const DenominationItem& item : _count.items()) {
        _buildDenominationRow(item);
        _renderRow(item.key);
    }
    column->addLayout(_grid);

    auto* totalRow = new KestroCard(KestroCard::Look::tinted(&KestroColorsExtension::success), this);
    totalRow->setFixedHeight(totalHeight);
    auto* totalLayout = new QHBoxLayout(totalRow);
    totalLayout->setContentsMargins(16, 0, 16, 0);
    totalLayout->addWidget(new IconView(QStringLiteral("payments"), 22, &KestroColorsExtension::success, totalRow));
    totalLayout->addWidget(new ThemedLabel(QStringLiteral("Total Counted Cash"), AppTypography::titleSmall(),
                                           &KestroColorsExtension::textPrimary, totalRow));
    totalLayout->addStretch(1);
    // Counts start at zero, so the label does too; neither callback is called until the first
    // step.
    _total = new ThemedLabel(CurrencyFormatter::format(0), AppTypography::tabularPriceMedium(),
                             &KestroColorsExtension::textPrimary, totalRow);
    _total->setObjectName(QStringLiteral("totalCountedCash"));
    totalLayout->addWidget(_total);
    column->addWidget(totalRow);
    // The frames enter the grid here for the first time. `_columns` starts at 0, so the call is
    // not skipped as unchanged, and a later resize picks the real number of columns.
    _placeRows(1);
}

// A width of 519 gives one column and 520 gives two.
int DenominationCounter::columnsFor(int width)
{
    return width >= twoColumnWidth ? 2 : 1;
}

double DenominationCounter::totalCounted() const
{
    return _count.totalCounted();
}

void DenominationCounter::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    _placeRows(columnsFor(event->size().width()));
}

void DenominationCounter::_buildDenominationRow(const DenominationItem& item)
{
    auto* frame = new KestroCard(this);
    frame->setObjectName(QStringLiteral("denomination_") + item.key);
    frame->setFixedHeight(rowHeight);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(10, 8, 12, 8);
    row->setSpacing(10);

    auto* label = new KestroCard(
        KestroCard::Look::tinted(item.isCoin ? &KestroColorsExtension::success : &KestroColorsExtension::accent),
        frame);
    label->setFixedWidth(labelChipWidth);
    auto* labelLayout = new QHBoxLayout(label);
    labelLayout->setContentsMargins(0, 0, 0, 0);
    auto* labelText = new ThemedLabel(item.label, AppTypography::labelMedium().withWeight(700),
                                      &KestroColorsExtension::textPrimary, label);
    labelText->setAlignment(Qt::AlignCenter);
    labelLayout->addWidget(labelText);
    row->addWidget(label);

    auto* stepper = new KestroStepper(
        {QStringLiteral("minus_") + item.key, QStringLiteral("count_") + item.key, QStringLiteral("plus_") + item.key},
        frame);
    // The handlers outlive the `item` reference, so they capture their own copy of the key.
    const QString key = item.key;
    connect(stepper, &KestroStepper::decreased, this, [this, key] { _decrement(key); });
    connect(stepper, &KestroStepper::increased, this, [this, key] { _increment(key); });
    row->addWidget(stepper);
    row->addStretch(1);
    auto* amount =
        new ThemedLabel(QString(), AppTypography::tabularPriceSmall(), &KestroColorsExtension::textMuted, frame);
    amount->setObjectName(QStringLiteral("amount_") + item.key);
    row->addWidget(amount);
    // Must append in item order, as `_renderRow` uses an item's index to find its row.
    _rows.append({frame, stepper, amount});
}

// Resize events come often, so an unchanged number of columns returns early. Otherwise all frames
// leave the grid before being added again, so none is held in two cells.
void DenominationCounter::_placeRows(int columns)
{
    if (columns == _columns) {
        return;
    }
    _columns = columns;
    for (const Row& row : _rows) {
        _grid->removeWidget(row.frame);
    }
    for (qsizetype index = 0; index < _rows.size(); ++index) {
        // Fills row by row: with two columns, index 5 goes to row 2, column 1, and eight items
        // take four rows.
        _grid->addWidget(_rows.at(index).frame, static_cast<int>(index / columns), static_cast<int>(index % columns));
    }
}

void DenominationCounter::_increment(const QString& key)
{
    _count.increment(key);
    _renderRow(key);
    _notifyChanges();
}

// At zero nothing changes, so neither the row is redrawn nor the callbacks called.
void DenominationCounter::_decrement(const QString& key)
{
    if (!_count.decrement(key)) {
        return;
    }
    _renderRow(key);
    _notifyChanges();
}

// The label is set first, then the total is reported, then the total with the counts. Both
// callbacks are called unchecked, so each must hold a function; an empty `std::function` throws.
void DenominationCounter::_notifyChanges()
{
    const double total = _count.totalCounted();
    _total->setText(CurrencyFormatter::format(total));
    _onTotal(total);
    _onChange(total, _count.toJson());
}

void DenominationCounter::_renderRow(const QString& key)
{
    const qsizetype index =
        std::distance(_count.items().begin(),
                      std::find_if(_count.items().begin(), _count.items().end(),
                                   [&key](const DenominationItem& item) { return item.key == key; }));
    // An unknown key makes the search end at the item count, which lies past the last row.
    if (index >= _rows.size()) {
        return;
    }
    const Row& row = _rows.at(index);
    const int count = _count.countOf(key);
    row.stepper->setValue(QString::number(count));
    // Minus is enabled only from a count of one, matching the limit in
    // `DenominationCount::decrement`.
    row.stepper->setCanDecrease(count >= 1);
    const double amount = _count.amountOf(key);
    row.amount->setText(CurrencyFormatter::format(amount));
    row.amount->setColorRole(amount > 0 ? &KestroColorsExtension::textPrimary : &KestroColorsExtension::textMuted);
    // Changes a copy of the current look so that everything but the outline width is kept: 2 for a
    // counted row, 1 for an empty one.
    KestroCard::Look look = row.frame->look();
    look.outlineWidth = count >= 1 ? 2 : 1;
    row.frame->setLook(look);
}
