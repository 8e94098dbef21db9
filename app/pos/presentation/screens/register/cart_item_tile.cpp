/*
 * Builds the card for one cart line: quantity, name, unit price and total, then options and a note
 * if there are any. Whether the line was sent to the kitchen decides its form: an unsent line gets
 * a stepper that reports new quantities through the callback, a sent one a locked number and its
 * round. Everything is read from the view once, in the constructor, and the tile never updates
 * itself, so a changed line needs a new tile.
 */
#include "pos/presentation/screens/register/cart_item_tile.h"

#include "core/controls/elided_label.h"
#include "core/controls/icon_view.h"
#include "core/controls/kestro_stepper.h"
#include "core/controls/themed_label.h"
#include "core/platform/haptic_feedback.h"
#include "core/theme/app_typography.h"
#include "core/utils/currency_formatter.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// A wrapping row would need a flow layout; lines carry few options, so the
// chips are joined on wrapping lines of text instead.
QString joinedChips(const QList<SelectedOption>& options)
{
    // Joining puts the dot only between options, so a single option appears without one.
    QStringList chips;
    for (const SelectedOption& option : options) {
        chips << CartItemTile::optionChipText(option);
    }
    return chips.join(QStringLiteral("  ·  "));
}

} // namespace

// The callback is invoked without a check, so for an unsent line it must hold a function. A sent
// line has no stepper and never calls it.
CartItemTile::CartItemTile(const CartLineView& view, std::function<void(qint64 quantity)> onQuantity, QWidget* parent)
    : KestroCard(parent)
    , _onQuantity(std::move(onQuantity))
{
    const CartItem& line = view.line;
    setObjectName(QStringLiteral("cartLine_") + line.lineId);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);
    auto* top = new QHBoxLayout();
    top->setSpacing(10);
    // This choice is what locks a sent line: the fixed number has no controls, so no quantity
    // change can start from it.
    top->addWidget(line.isSentToKitchen() ? _buildFiredQuantity(line) : _buildStepper(line), 0, Qt::AlignTop);
    auto* middle = new QVBoxLayout();
    middle->setSpacing(2);
    auto* name = new ElidedLabel(line.name, AppTypography::labelLarge(), &KestroColorsExtension::textPrimary, 2, this);
    name->setObjectName(QStringLiteral("cartLineName"));
    middle->addWidget(name);
    auto* unitPrice = new ThemedLabel(CurrencyFormatter::format(line.unitPrice()), AppTypography::bodySmall(),
                                      &KestroColorsExtension::textSecondary, this);
    unitPrice->setObjectName(QStringLiteral("cartLineUnitPrice"));
    middle->addWidget(unitPrice);
    if (line.isSentToKitchen()) {
        auto* round = new ThemedLabel(QStringLiteral("Round %1").arg(roundOf(view)), AppTypography::caption(),
                                      &KestroColorsExtension::success, this);
        round->setObjectName(QStringLiteral("cartLineRound"));
        middle->addWidget(round, 0, Qt::AlignLeft);
    }
    // The stretch gives the middle column the spare width, which pushes the total to the right
    // edge.
    top->addLayout(middle, 1);
    auto* total = new ThemedLabel(CurrencyFormatter::format(line.totalPrice()), AppTypography::tabularPriceSmall(),
                                  &KestroColorsExtension::textPrimary, this);
    total->setObjectName(QStringLiteral("cartLineTotal"));
    top->addWidget(total, 0, Qt::AlignTop);
    column->addLayout(top);
    if (!line.selectedOptions.isEmpty()) {
        column->addWidget(_buildOptions(line));
    }
    // Trimming only decides whether there is a note: one made of spaces adds no row, while any
    // other is shown as written, outer spaces included.
    if (line.comment && !line.comment->trimmed().isEmpty()) {
        auto* noteRow = new QHBoxLayout();
        noteRow->setSpacing(6);
        noteRow->addWidget(
            new IconView(QStringLiteral("sticky_note_2"), 14, &KestroColorsExtension::textSecondary, this));
        auto* note =
            new ThemedLabel(*line.comment, AppTypography::bodySmall(), &KestroColorsExtension::textSecondary, this);
        note->setObjectName(QStringLiteral("cartLineNote"));
        // The label's font is copied, altered and set back, which keeps the typography's size and
        // weight and adds only the slant.
        QFont italic = note->font();
        italic.setItalic(true);
        note->setFont(italic);
        note->setWordWrap(true);
        noteRow->addWidget(note, 1);
        column->addLayout(noteRow);
    }
}

QString CartItemTile::optionChipText(const SelectedOption& option)
{
    // Only a positive price is shown. An option with a price of zero or below gives its bare name,
    // so no "(+" stands before a free option or a reduction.
    if (option.price > 0) {
        return option.name + QStringLiteral(" (+") + CurrencyFormatter::format(option.price) + QLatin1Char(')');
    }
    return option.name;
}

// Takes the first number present: the view's round, then the line's batch number, then its order
// batch id, and 1 if none is set. With no round, batch number 2 and batch id 40, the result is 2;
// without the batch number it would be 40.
qint64 CartItemTile::roundOf(const CartLineView& line)
{
    if (line.round) {
        return *line.round;
    }
    return line.line.batchNumber.value_or(line.line.orderBatchId.value_or(1));
}

QWidget* CartItemTile::_buildStepper(const CartItem& line)
{
    auto* stepper = new KestroStepper(
        {QStringLiteral("cartLineLess"), QStringLiteral("cartLineQuantity"), QStringLiteral("cartLineMore")}, this);
    stepper->setObjectName(QStringLiteral("cartLineStepper"));
    stepper->setValue(QString::number(line.quantity));
    // At a quantity of 1 the next step down reports 0, so the minus turns into a delete icon to
    // announce that.
    if (line.quantity == 1) {
        stepper->setDecreaseIcon(QStringLiteral("delete"), &KestroColorsExtension::danger);
    }
    // Copied because the handlers run long after the constructor, when the line passed in may be
    // gone. It also stays fixed: on a tile built with 3, each tap on plus reports 4, and only a
    // tile built with the new quantity goes on to 5.
    const qint64 current = line.quantity;
    connect(stepper, &KestroStepper::decreased, this, [this, current] {
        HapticFeedback::perform(HapticKind::selectionClick);
        // This can pass 0, so the callback has to treat 0 as a quantity it may receive.
        _onQuantity(current - 1);
    });
    connect(stepper, &KestroStepper::increased, this, [this, current] {
        HapticFeedback::perform(HapticKind::selectionClick);
        _onQuantity(current + 1);
    });
    return stepper;
}

// Shows the quantity beside a lock, in the secondary colour and without signals. The number
// carries the same object name that the stepper is given for its quantity, so that name applies to
// both forms of the line.
QWidget* CartItemTile::_buildFiredQuantity(const CartItem& line)
{
    auto* pill = new QWidget(this);
    pill->setObjectName(QStringLiteral("cartLineLocked"));
    auto* row = new QHBoxLayout(pill);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(4);
    row->addWidget(new IconView(QStringLiteral("lock"), 14, &KestroColorsExtension::textSecondary, pill));
    auto* quantity = new ThemedLabel(QString::number(line.quantity), AppTypography::labelLarge(),
                                     &KestroColorsExtension::textSecondary, pill);
    quantity->setObjectName(QStringLiteral("cartLineQuantity"));
    row->addWidget(quantity);
    return pill;
}

QWidget* CartItemTile::_buildOptions(const CartItem& line)
{
    auto* options = new ThemedLabel(joinedChips(line.selectedOptions), AppTypography::caption(),
                                    &KestroColorsExtension::textSecondary, this);
    options->setObjectName(QStringLiteral("cartLineOptions"));
    // Lets a long list of options run over several lines instead of widening the tile.
    options->setWordWrap(true);
    return options;
}
