/*
 * Paints order cards straight onto the list, without a widget for each row. For a given row, paint
 * derives an OrderCardPresentation from the model's order, draws the rounded box, then places
 * badges, number and total at the top and customer and time at the bottom. Two hidden badge
 * widgets are shared by the rows, so paint has to set their text, variant and icon afresh for each
 * card.
 */
#include "pos/presentation/screens/orders/order_card_tile.h"

#include "core/controls/kestro_badge.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/theme/kestro_colors_build_context.h"
#include "pos/presentation/components/tone_style.h"
#include "pos/presentation/screens/orders/order_card_presentation.h"
#include "pos/presentation/screens/orders/order_list_model.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int padding = 14;
constexpr int iconSize = 16;
constexpr double radius = 12;

// No layout sizes a hidden badge, so it is resized to its hint here. The caller reads its width
// afterwards to place what follows, so the badge must be drawn first.
void drawBadge(QPainter* painter, KestroBadge* badge, const QPoint& at)
{
    badge->resize(badge->sizeHint());
    painter->save();
    painter->translate(at);
    // DrawChildren without the window background lets the card's surface show around the badge.
    badge->render(painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter->restore();
}

} // namespace

OrderCardTile::OrderCardTile(const OrderListModel& model, QAbstractItemView& view)
    : QStyledItemDelegate(&view)
    , _model(model)
    , _statusBadge(new KestroBadge(QString(), KestroBadgeVariant::neutral, view.viewport()))
    , _placeBadge(new KestroBadge(QString(), KestroBadgeVariant::neutral, view.viewport()))
{
    _statusBadge->hide();
    _placeBadge->hide();
    _placeBadge->setIcon(AppIcons::icon(QStringLiteral("table_restaurant")));
}

// The row includes the gap below the card: 96 + 8 = 104. paint takes the same gap off the box, so
// the two must change together.
QSize OrderCardTile::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    Q_UNUSED(index);
    return {option.rect.width(), height + gap};
}

void OrderCardTile::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const OrderCardPresentation card = OrderCardPresentation::of(_model.orderAt(index.row()));
    const bool isSelected = index.data(OrderListModel::isSelectedRole).toBool();
    const KestroColorsExtension colors = KestroColorsBuildContext::colors(option.widget);
    // The inset of 1 leaves room for the selected border, whose pen of width 2 reaches 1 beyond
    // the outline.
    const QRectF box = QRectF(option.rect).adjusted(1, 1, -1, -1 - gap);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setOpacity(card.isDimmed ? 0.7 : 1.0);
    QPainterPath outline;
    outline.addRoundedRect(box, radius, radius);
    painter->fillPath(outline, colors.surface);
    painter->setPen(QPen(isSelected ? colors.accent : colors.border, isSelected ? 2 : 1));
    painter->drawPath(outline);

    const QRect inner = box.toRect().adjusted(padding, padding - 2, -padding, -padding + 2);
    _statusBadge->setText(card.status.text);
    _statusBadge->setVariant(tone_style::badgeVariant(card.status.tone));
    drawBadge(painter, _statusBadge, inner.topLeft());
    int x = inner.left() + _statusBadge->width() + 6;
    _placeBadge->setText(card.placeText);
    _placeBadge->setVariant(card.isTable ? KestroBadgeVariant::primary : KestroBadgeVariant::neutral);
    // An order without a table must clear the icon, or it would keep the one left by the card
    // painted before.
    _placeBadge->setIcon(card.isTable ? AppIcons::icon(QStringLiteral("table_restaurant")) : QIcon());
    drawBadge(painter, _placeBadge, QPoint(x, inner.top()));
    x += _placeBadge->width() + 8;

    painter->setPen(colors.textSecondary);
    painter->setFont(AppTypography::tabular(AppTypography::labelSmall()).font());
    painter->drawText(QRect(x, inner.top(), inner.width() / 2, _statusBadge->height()), Qt::AlignVCenter,
                      card.numberText);

    // The strike-out is set on a separate font object, so it ends when the next font is set.
    QFont totalFont = AppTypography::tabularPriceMedium().font();
    totalFont.setStrikeOut(card.isTotalStruck);
    painter->setFont(totalFont);
    painter->setPen(colors.textPrimary);
    const QRect totalBox(inner.left(), inner.top(), inner.width(), 26);
    painter->drawText(totalBox, Qt::AlignRight | Qt::AlignTop, card.totalText);
    if (card.netText) {
        painter->setFont(AppTypography::tabular(AppTypography::caption()).font());
        painter->setPen(colors.success);
        painter->drawText(QRect(inner.left(), inner.top() + 26, inner.width(), 18), Qt::AlignRight, *card.netText);
    }

    const int bottom = inner.bottom() - 20;
    painter->setFont(AppTypography::bodySmall().font());
    const QFontMetrics metrics(painter->font());
    const QString time = card.timeText;
    // Time is measured first and the customer gets the rest. With an inner width of 270 and a time
    // text 60 wide, timeWidth is 60 + 16 + 6 = 82 and the customer text is cut at 270 - 82 - 16 -
    // 16 = 156.
    const int timeWidth = metrics.horizontalAdvance(time) + iconSize + 6;
    AppIcons::paint(*painter, QRectF(inner.left(), bottom + 2, iconSize, iconSize), QStringLiteral("person"),
                    colors.textSecondary);
    painter->setPen(colors.textSecondary);
    const int customerWidth = inner.width() - timeWidth - iconSize - 16;
    painter->drawText(QRect(inner.left() + iconSize + 6, bottom, customerWidth, 20), Qt::AlignVCenter,
                      metrics.elidedText(card.customerText, Qt::ElideRight, customerWidth));
    AppIcons::paint(*painter, QRectF(inner.right() - timeWidth, bottom + 2, iconSize, iconSize),
                    QStringLiteral("schedule"), colors.textSecondary);
    painter->drawText(QRect(inner.right() - timeWidth + iconSize + 6, bottom, timeWidth, 20), Qt::AlignVCenter, time);
    painter->restore();
}
