#include "pos/presentation/screens/printers/printer_choice_box.h"

#include "core/controls/control_painting.h"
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

constexpr int sharedRole = Qt::UserRole + 1;
constexpr int addressRole = Qt::UserRole + 2;
constexpr int nameRole = Qt::UserRole + 3;
const QString sharedPill = QStringLiteral("Shared USB");

// An option as the roles tab lists it: icon, name, the address smaller in
// parentheses, and a pill for a shared USB printer.
class PrinterOptionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QStyledItemDelegate::sizeHint(option, index).expandedTo(QSize(0, 40));
    }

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

// The drop-down with the theme's own arrow at its end.
class ChoiceComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QComboBox::paintEvent(event);
        QPainter painter(this);
        constexpr double arrowSize = 22;
        AppIcons::paint(painter, QRectF(width() - arrowSize - 8, (height() - arrowSize) / 2, arrowSize, arrowSize),
                        QStringLiteral("expand_more"), KestroColorsBuildContext::colors(this).textSecondary);
    }
};

} // namespace

PrinterChoiceBox::PrinterChoiceBox(const QString& label, const QString& objectName, QWidget* parent)
    : QWidget(parent)
    , _box(new ChoiceComboBox(this))
{
    setObjectName(objectName + QStringLiteral("Field"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(
        new ThemedLabel(label, AppTypography::labelMedium(), &KestroColorsExtension::textSecondary, this));
    _box->setObjectName(objectName);
    _box->setAccessibleName(label);
    _box->setMinimumHeight(44);
    _box->setItemDelegate(new PrinterOptionDelegate(_box));
    column->addWidget(_box);
    _applyLook();
    connect(_box, &QComboBox::currentIndexChanged, this, [this](int index) {
        const QVariant number = _box->itemData(index);
        emit picked(number.isValid() ? std::optional<qint64>(number.toLongLong()) : std::nullopt);
    });
}

void PrinterChoiceBox::setChoice(const PrinterChoice& choice)
{
    const QSignalBlocker quiet(_box);
    if (_shown != choice) {
        _fill(choice);
        _shown = choice;
    }
    const int index = choice.selected ? _box->findData(QVariant::fromValue<qint64>(*choice.selected)) : 0;
    _box->setCurrentIndex(std::max(index, 0));
}

void PrinterChoiceBox::changeEvent(QEvent* event)
{
    // A theme put on an ancestor arrives as a style change.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::ParentChange) {
        _applyLook();
    }
    QWidget::changeEvent(event);
}

void PrinterChoiceBox::_applyLook()
{
    const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
    const QString look =
        QStringLiteral("QComboBox { background: %1; color: %2; border: 1px solid %3; border-radius: 10px;"
                       " padding: 0 12px; }"
                       " QComboBox:focus { border: 2px solid %4; }"
                       " QComboBox::drop-down { border: none; width: 32px; }"
                       " QComboBox QAbstractItemView { background: %5; color: %2; border: 1px solid %3; }")
            .arg(colors.background.name(), colors.textPrimary.name(), colors.border.name(), colors.accent.name(),
                 colors.surface.name());
    // Setting it is itself a style change: only a new look is set.
    if (_box->styleSheet() != look) {
        _box->setStyleSheet(look);
    }
}

QComboBox* PrinterChoiceBox::comboBox() const
{
    return _box;
}

void PrinterChoiceBox::_fill(const PrinterChoice& choice)
{
    const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
    _box->clear();
    _box->addItem(RoleAssignmentController::noPrinterLabel);
    for (const PrinterOption& option : choice.options) {
        const QString text = QStringLiteral("%1 (%2)").arg(option.name, option.address);
        _box->addItem(AppIcons::icon(option.isUsb ? QStringLiteral("usb") : QStringLiteral("wifi"), colors.accent),
                      text, QVariant::fromValue<qint64>(option.number));
        const int index = _box->count() - 1;
        _box->setItemData(index, option.name, nameRole);
        _box->setItemData(index, option.address, addressRole);
        _box->setItemData(index, option.isShared, sharedRole);
    }
}
