#include "pos/presentation/screens/orders/reason_chips.h"

#include "core/theme/kestro_colors_build_context.h"

#include <QEvent>
#include <QGridLayout>
#include <QPushButton>

namespace {

constexpr int chipsPerRow = 2;

} // namespace

ReasonChips::ReasonChips(const QList<ReasonChoice>& reasons, const QString& objectPrefix, KestroColorRole selectedColor,
                         std::function<void(const QString& code)> onSelected, QWidget* parent)
    : QWidget(parent)
    , _selectedColor(selectedColor)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    for (int index = 0; index < reasons.size(); ++index) {
        const ReasonChoice& reason = reasons.at(index);
        auto* chip = new QPushButton(reason.label, this);
        chip->setObjectName(objectPrefix + reason.code);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setMinimumHeight(36);
        const QString code = reason.code;
        connect(chip, &QPushButton::clicked, this, [this, code, onSelected] {
            if (code != _selected) {
                onSelected(code);
            }
        });
        grid->addWidget(chip, index / chipsPerRow, index % chipsPerRow);
        _chips.insert(reason.code, chip);
    }
}

void ReasonChips::setSelected(const QString& code)
{
    if (code == _selected) {
        return;
    }
    _selected = code;
    _restyle();
}

void ReasonChips::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange) {
        _restyle();
    }
}

void ReasonChips::_restyle()
{
    const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
    const QColor selected = colors.*_selectedColor;
    for (auto chip = _chips.cbegin(); chip != _chips.cend(); ++chip) {
        const bool isSelected = chip.key() == _selected;
        const QColor fill =
            isSelected ? KestroColorsExtension::lerpColor(colors.surface, selected, 0.18) : colors.surface;
        const QColor edge = isSelected ? selected : colors.border;
        const QColor text = isSelected ? selected : colors.textPrimary;
        chip.value()->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; color: %3; "
                                                   "border-radius: 18px; padding: 6px 14px; font-weight: %4; }"
                                                   "QPushButton:disabled { color: %5; }")
                                        .arg(fill.name(QColor::HexArgb), edge.name(QColor::HexArgb),
                                             text.name(QColor::HexArgb),
                                             isSelected ? QStringLiteral("600") : QStringLiteral("400"),
                                             colors.textMuted.name(QColor::HexArgb)));
    }
}
