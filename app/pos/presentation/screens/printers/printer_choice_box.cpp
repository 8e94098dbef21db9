/*
 * Offers printers in a labelled drop-down, with a first entry that stands for no printer.
 * setChoice brings a choice in: it refills the list when the choice differs from the one shown and
 * then selects the matching entry, with the box's signals blocked. A pick by the user goes the
 * other way, as the picked signal with the printer's number or nothing. _fill stores name, address
 * and sharing under separate roles, and the delegate reads them back to draw each row.
 */
#include "pos/presentation/screens/printers/printer_choice_box.h"

#include "core/controls/control_painting.h"
#include "core/controls/kestro_drop_down.h"
#include "core/controls/themed_label.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/theme/kestro_colors_build_context.h"

#include <QComboBox>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Qt::UserRole itself holds the printer's number, put there by addItem and read by itemData and
// findData, so these roles start one above it.
constexpr int sharedRole = Qt::UserRole + 1;
constexpr int addressRole = Qt::UserRole + 2;
constexpr int nameRole = Qt::UserRole + 3;
const QString sharedPill = QStringLiteral("Shared USB");

// An option as the roles tab lists it: icon, name, the address smaller in
// parentheses, and a pill for a shared USB printer, in a row as high as the
// theme makes every drop-down's.
class PrinterOptionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Draws from left to right, moving the left edge of area past each piece. In a row starting at
    // 0 the icon is at 12 and the name at 12 + 26 = 38; a name 100 wide puts the address at 38 +
    // 100 + 6 = 144.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto* view = qobject_cast<const QWidget*>(option.widget);
        const KestroColorsExtension colors = KestroColorsBuildContext::colors(view);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (option.state & (QStyle::State_Selected | QStyle::State_MouseOver)) {
            painter->fillRect(option.rect, ControlPainting::withOpacity(colors.accent, 0.10));
        }
        QRectF area = QRectF(option.rect).adjusted(12, 0, -12, 0);
        const QString name = index.data(nameRole).toString();
        // The first entry has no nameRole, so its plain display text is drawn. This early way out
        // needs its own restore to match the save above.
        if (name.isEmpty()) {
            painter->setPen(colors.textSecondary);
            painter->drawText(area, Qt::AlignVCenter | Qt::AlignLeft, index.data(Qt::DisplayRole).toString());
            painter->restore();
            return;
        }
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        icon.paint(painter, QRectF(area.left(), area.center().y() - 9, 18, 18).toRect());
        area.setLeft(area.left() + 26);
        QFont nameFont = AppTypography::bodyMedium().font();
        painter->setFont(nameFont);
        painter->setPen(colors.textPrimary);
        painter->drawText(area, Qt::AlignVCenter | Qt::AlignLeft, name);
        area.setLeft(area.left() + QFontMetrics(nameFont).horizontalAdvance(name) + 6);
        const QFont addressFont = AppTypography::bodySmall().font();
        const QString address = QStringLiteral("(%1)").arg(index.data(addressRole).toString());
        painter->setFont(addressFont);
        painter->setPen(colors.textSecondary);
        painter->drawText(area, Qt::AlignVCenter | Qt::AlignLeft, address);
        if (index.data(sharedRole).toBool()) {
            area.setLeft(area.left() + QFontMetrics(addressFont).horizontalAdvance(address) + 8);
            // The text's width plus 14 leaves 7 on either side, and a radius of 10 on a height of
            // 20 gives round ends.
            const QRectF pill(area.left(), area.center().y() - 10,
                              QFontMetrics(addressFont).horizontalAdvance(sharedPill) + 14, 20);
            QPainterPath shape;
            shape.addRoundedRect(pill, 10, 10);
            painter->fillPath(shape, ControlPainting::withOpacity(colors.accent, 0.15));
            painter->setPen(colors.accent);
            painter->drawText(pill, Qt::AlignCenter, sharedPill);
        }
        painter->restore();
    }
};

} // namespace

PrinterChoiceBox::PrinterChoiceBox(const QString& label, const QString& objectName, QWidget* parent)
    : QWidget(parent)
    , _box(new KestroDropDown(this))
{
    setObjectName(objectName + QStringLiteral("Field"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(
        new ThemedLabel(label, AppTypography::labelMedium(), &KestroColorsExtension::textSecondary, this));
    _box->setObjectName(objectName);
    _box->setAccessibleName(label);
    _box->setItemDelegate(new PrinterOptionDelegate(_box));
    column->addWidget(_box);
    // The first entry carries no number, so its data is invalid and picked sends nullopt. An index
    // of -1, an empty box, gives the same.
    connect(_box, &QComboBox::currentIndexChanged, this, [this](int index) {
        const QVariant number = _box->itemData(index);
        emit picked(number.isValid() ? std::optional<qint64>(number.toLongLong()) : std::nullopt);
    });
}

void PrinterChoiceBox::setChoice(const PrinterChoice& choice)
{
    // Clearing, filling and selecting would each change the index and be sent out as if the user
    // had picked something.
    const QSignalBlocker quiet(_box);
    if (_shown != choice) {
        _fill(choice);
        _shown = choice;
    }
    // With options numbered 7 and 9, a selected 9 is found at index 2, after the entry for no
    // printer. A selected 4 gives -1, which max turns into 0, that first entry. This runs even
    // when the list was not refilled, since the user may have moved the box while the choice
    // stayed the same.
    const int index = choice.selected ? _box->findData(QVariant::fromValue<qint64>(*choice.selected)) : 0;
    _box->setCurrentIndex(std::max(index, 0));
}

QComboBox* PrinterChoiceBox::comboBox() const
{
    return _box;
}

// The entry for no printer must come first, as setChoice takes index 0 to mean that. Icons get the
// accent colour in force now and keep it until the next refill.
void PrinterChoiceBox::_fill(const PrinterChoice& choice)
{
    const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
    _box->clear();
    _box->addItem(RoleAssignmentController::noPrinterLabel);
    for (const PrinterOption& option : choice.options) {
        const QString text = QStringLiteral("%1 (%2)").arg(option.name, option.address);
        // The number is stored as qint64, the same type that setChoice searches for and the click
        // handler reads back.
        _box->addItem(AppIcons::icon(option.isUsb ? QStringLiteral("usb") : QStringLiteral("wifi"), colors.accent),
                      text, QVariant::fromValue<qint64>(option.number));
        const int index = _box->count() - 1;
        _box->setItemData(index, option.name, nameRole);
        _box->setItemData(index, option.address, addressRole);
        _box->setItemData(index, option.isShared, sharedRole);
    }
}
