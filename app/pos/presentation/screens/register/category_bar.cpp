#include "pos/presentation/screens/register/category_bar.h"

#include "core/controls/control_painting.h"
#include "core/platform/haptic_feedback.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/theme/kestro_colors_build_context.h"
#include "core/theme/ui_scale_build_context.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr int chipHeight = 40;
constexpr int iconSide = 16;

} // namespace

CategoryChip::CategoryChip(const QString& label, int count, Kind kind, QWidget* parent)
    : QAbstractButton(parent)
    , _count(count)
    , _kind(kind)
{
    setText(label);
    setAccessibleName(label);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(chipHeight);
}

QFont CategoryChip::_font() const
{
    return AppTypography::labelMedium().font(UiScaleBuildContext::textScale(this));
}

QSize CategoryChip::sizeHint() const
{
    const QFontMetrics metrics(_font());
    const int iconWidth = _kind == Kind::recommended ? iconSide + 6 : 0;
    const int countWidth = metrics.horizontalAdvance(QString::number(_count)) + 14;
    return {16 + iconWidth + metrics.horizontalAdvance(text()) + 8 + countWidth + 12, chipHeight};
}

void CategoryChip::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    using ControlPainting::withOpacity;
    const KestroColorsExtension colors = KestroColorsBuildContext::colors(this);
    const bool isRecommended = _kind == Kind::recommended;
    const QColor tone = isRecommended ? colors.warning : colors.accent;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(face, face.height() / 2, face.height() / 2);
    const bool isSelected = isChecked();
    painter.fillPath(shape, isSelected ? tone : (isRecommended ? withOpacity(tone, 0.12) : colors.surface));
    if (!isSelected) {
        painter.setPen(QPen(isRecommended ? withOpacity(tone, 0.4) : colors.border, 1));
        painter.drawPath(shape);
    }
    const QColor ink = isSelected ? colors.surface : (isRecommended ? tone : colors.textPrimary);
    double x = 16;
    if (isRecommended) {
        AppIcons::paint(painter, QRectF(x, (height() - iconSide) / 2.0, iconSide, iconSide),
                        QStringLiteral("auto_awesome"), ink);
        x += iconSide + 6;
    }
    const QFont font = _font();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRectF(x, 0, metrics.horizontalAdvance(text()) + 1, height()), Qt::AlignVCenter, text());
    x += metrics.horizontalAdvance(text()) + 8;
    const QString count = QString::number(_count);
    const QRectF pill(x, (height() - 20) / 2.0, metrics.horizontalAdvance(count) + 14, 20);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isSelected ? withOpacity(colors.surface, 0.25) : colors.surfaceSubtle);
    painter.drawRoundedRect(pill, 10, 10);
    painter.setPen(ink);
    painter.drawText(pill, Qt::AlignCenter, count);
}

CategoryBar::CategoryBar(std::function<void(std::optional<qint64>)> selectCategory,
                         std::function<void()> selectRecommended, QWidget* parent)
    : QScrollArea(parent)
    , _selectCategory(std::move(selectCategory))
    , _selectRecommended(std::move(selectRecommended))
    , _strip(new QWidget())
{
    setObjectName(QStringLiteral("categoryBar"));
    setFixedHeight(height);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    _strip->setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(_strip);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(8);
    row->addStretch();
    setWidget(_strip);
    viewport()->setAutoFillBackground(false);
    _strip->setAutoFillBackground(false);
}

int CategoryBar::itemCount(const QList<MenuItem>& items, std::optional<qint64> categoryId)
{
    if (!categoryId) {
        return static_cast<int>(items.size());
    }
    return static_cast<int>(std::count_if(items.cbegin(), items.cend(), [&categoryId](const MenuItem& item) {
        return item.categoryIds.contains(*categoryId);
    }));
}

void CategoryBar::present(const Input& input)
{
    if (_shown == input) {
        return;
    }
    _shown = input;
    auto* row = static_cast<QHBoxLayout*>(_strip->layout());
    while (row->count() > 1) {
        QLayoutItem* item = row->takeAt(0);
        // Later: the tap that led here may still run in one of them.
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    const bool isPlain = !input.isRecommendedView;
    CategoryChip* all =
        _addChip(QStringLiteral("categoryChip_all"), QStringLiteral("All Items"), itemCount(input.items, std::nullopt),
                 CategoryChip::Kind::category, isPlain && !input.selectedCategoryId);
    connect(all, &QAbstractButton::clicked, this, [this] {
        HapticFeedback::perform(HapticKind::selectionClick);
        _selectCategory(std::nullopt);
    });
    if (input.recommendedCount >= 1) {
        CategoryChip* recommended =
            _addChip(QStringLiteral("categoryChip_recommended"), QStringLiteral("Recommended"), input.recommendedCount,
                     CategoryChip::Kind::recommended, input.isRecommendedView);
        connect(recommended, &QAbstractButton::clicked, this, [this] {
            HapticFeedback::perform(HapticKind::selectionClick);
            _selectRecommended();
        });
    }
    for (const CategoryModel& category : input.categories) {
        CategoryChip* chip = _addChip(QStringLiteral("categoryChip_%1").arg(category.id), category.name,
                                      itemCount(input.items, category.id), CategoryChip::Kind::category,
                                      isPlain && input.selectedCategoryId == category.id);
        const qint64 id = category.id;
        connect(chip, &QAbstractButton::clicked, this, [this, id] {
            HapticFeedback::perform(HapticKind::selectionClick);
            _selectCategory(id);
        });
    }
}

CategoryChip* CategoryBar::_addChip(const QString& objectName, const QString& label, int count, CategoryChip::Kind kind,
                                    bool isSelected)
{
    auto* chip = new CategoryChip(label, count, kind, _strip);
    chip->setObjectName(objectName);
    chip->setChecked(isSelected);
    auto* row = static_cast<QHBoxLayout*>(_strip->layout());
    row->insertWidget(row->count() - 1, chip);
    return chip;
}
