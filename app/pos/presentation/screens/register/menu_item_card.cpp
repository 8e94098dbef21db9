/*
 * Paints a catalogue tile straight from the model's CatalogTile. paint() lays down the card's
 * surface, hands the upper part to _paintPicture and the rest to _paintText, and draws the border
 * last so that it lies over the picture's edge. Colours and text scale are read from the view at
 * each paint and not kept here. Pictures come from the cache, which answers at once; a missing one
 * shows as a placeholder until a later repaint finds it.
 */
#include "pos/presentation/screens/register/menu_item_card.h"

#include "core/controls/control_painting.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_typography.h"
#include "core/theme/kestro_colors_build_context.h"
#include "core/theme/ui_scale_build_context.h"
#include "core/utils/currency_formatter.h"
#include "pos/presentation/screens/register/catalog_tile_model.h"
#include "pos/presentation/screens/register/menu_picture_cache.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr double radius = 14;
constexpr double inset = 10;

// A small rounded label over the picture.
void paintPill(QPainter& painter, const QPointF& corner, bool alignRight, const QString& text, const QColor& fill,
               const QColor& ink, const QFont& font)
{
    const QFontMetricsF metrics(font);
    const QSizeF size(metrics.horizontalAdvance(text) + 14, metrics.height() + 6);
    // With alignRight, `corner` is the pill's top right corner and the pill grows leftwards with
    // its text; otherwise it is the top left one.
    const QRectF box(alignRight ? QPointF(corner.x() - size.width(), corner.y()) : corner, size);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.setPen(ink);
    painter.setFont(font);
    painter.drawText(box, Qt::AlignCenter, text);
}

// The cast is valid only while the view's model is the CatalogTileModel itself; a proxy model in
// between would break it.
const CatalogTile& tileOf(const QModelIndex& index)
{
    return static_cast<const CatalogTileModel*>(index.model())->tileAt(index.row());
}

} // namespace

MenuItemCard::MenuItemCard(MenuPictureCache& pictures, QObject* parent)
    : QStyledItemDelegate(parent)
    , _pictures(pictures)
{
}

QString MenuItemCard::stockText(double stockQty)
{
    // Truncated, not rounded: a stock of 2.9 reads "2 left", not 3.
    return QStringLiteral("%1 left").arg(static_cast<qint64>(std::trunc(stockQty)));
}

// One size for all tiles, whatever they hold. setTileSize only stores it and emits no
// sizeHintChanged, so the view has to be made to lay out again separately.
QSize MenuItemCard::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    Q_UNUSED(option);
    Q_UNUSED(index);
    return _tileSize;
}

void MenuItemCard::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const CatalogTile& tile = tileOf(index);
    const QWidget* view = option.widget;
    const KestroColorsExtension colors = KestroColorsBuildContext::colors(view);
    const bool isOut = !tile.item.isAvailable;
    // The view goes on using this painter for other tiles, so opacity, pen and brush must not leak
    // out.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Set on the painter, so it also fades what _paintPicture and _paintText draw, and the border.
    painter->setOpacity(isOut ? 0.55 : 1.0);
    // Half a pixel in on each side: the 1 px border is centred on the path, so it fills whole
    // pixels and stays inside the cell.
    const QRectF card = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(card, radius, radius);
    painter->fillPath(shape, colors.surface);
    if (option.state & QStyle::State_MouseOver) {
        painter->fillPath(shape, ControlPainting::withOpacity(colors.textPrimary, 0.03));
    }
    // A cell 185 wide leaves a card of 184 and a picture of 184 / 1.38, about 133 high.
    const double pictureHeight = card.width() / pictureAspectRatio;
    // The clip gives the picture the card's rounded upper corners. It is undone before the border
    // is drawn, which would otherwise lose its outer half.
    painter->save();
    painter->setClipPath(shape);
    _paintPicture(*painter, QRectF(card.topLeft(), QSizeF(card.width(), pictureHeight)), tile, view);
    painter->restore();
    _paintText(*painter, card.adjusted(inset, pictureHeight + 8, -inset, -inset), tile, view);
    painter->setPen(QPen(isOut ? ControlPainting::withOpacity(colors.danger, 0.6) : colors.border, 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(shape);
    painter->restore();
}

void MenuItemCard::_paintPicture(QPainter& painter, const QRectF& area, const CatalogTile& tile,
                                 const QWidget* view) const
{
    const KestroColorsExtension colors = KestroColorsBuildContext::colors(view);
    const MenuItem& item = tile.item;
    // Asking the cache also starts the download when needed, so painting a tile is enough to set
    // its picture on the way. The address is trimmed because the cache uses it as the key.
    const QImage picture =
        item.thumb && !item.thumb->trimmed().isEmpty() ? _pictures.picture(item.thumb->trimmed()) : QImage();
    if (picture.isNull()) {
        painter.fillRect(area, colors.surfaceSubtle);
        const double iconSide = area.height() * 0.36;
        const QRectF icon(area.center().x() - iconSide / 2, area.center().y() - iconSide / 2, iconSide, iconSide);
        AppIcons::paint(painter, icon, QStringLiteral("restaurant"),
                        ControlPainting::withOpacity(colors.textMuted, 0.45));
    } else {
        // Stretches the picture to the area, so its proportions hold only as far as the cached
        // size shares pictureAspectRatio.
        painter.drawImage(area, picture);
    }
    const double scale = UiScaleBuildContext::textScale(view);
    QFont badgeFont = AppTypography::caption().font(scale);
    badgeFont.setBold(true);
    const QPointF left = area.topLeft() + QPointF(8, 8);
    const QPointF right = area.topRight() + QPointF(-8, 8);
    // An unavailable tile gets this one badge; suggestion, options and stock count are left out.
    if (!item.isAvailable) {
        paintPill(painter, right, true, QStringLiteral("OUT OF STOCK"), colors.danger, colors.surface, badgeFont);
        return;
    }
    // The left corner has room for one badge, and a suggestion goes before the options hint.
    if (tile.suggestion.label) {
        paintPill(painter, left, false, *tile.suggestion.label, colors.warning, colors.surface, badgeFont);
    } else if (item.hasModifiers()) {
        paintPill(painter, left, false, QStringLiteral("OPTIONS"), colors.surface, colors.textSecondary, badgeFont);
    }
    // Low stock is a pill here, higher stock a plain text in _paintText, so the count shows once.
    // 5 gives the pill; 5.4 is above the limit and reads "5 left" in the bottom row.
    if (item.isTracked && item.stockQty <= lowStockLimit) {
        paintPill(painter, right, true, stockText(item.stockQty), QColor(0, 0, 0, 160), Qt::white, badgeFont);
    }
}

void MenuItemCard::_paintText(QPainter& painter, const QRectF& area, const CatalogTile& tile, const QWidget* view) const
{
    const KestroColorsExtension colors = KestroColorsBuildContext::colors(view);
    const MenuItem& item = tile.item;
    const double scale = UiScaleBuildContext::textScale(view);
    const QFont nameFont = AppTypography::labelLarge().font(scale);
    const QFontMetricsF nameMetrics(nameFont);
    painter.setFont(nameFont);
    painter.setPen(colors.textPrimary);
    // Two lines high even for a short name, so the reason below stands at the same height on tiles
    // of one size.
    const QRectF nameBox(area.left(), area.top(), area.width(), nameMetrics.lineSpacing() * 2);
    QString name = item.name;
    // elidedText knows one line only, so the name is cut to the length of two lines before it is
    // wrapped, less 8 for space lost at the line break. In a box 164 wide, a name over 320 is
    // shortened.
    if (nameMetrics.horizontalAdvance(name) > nameBox.width() * 2 - 8) {
        name = nameMetrics.elidedText(name, Qt::ElideRight, nameBox.width() * 2 - 8);
    }
    painter.drawText(nameBox, Qt::TextWordWrap | Qt::AlignTop | Qt::AlignLeft, name);
    double y = nameBox.bottom() + 2;
    if (tile.suggestion.reason) {
        const QFont reasonFont = AppTypography::caption().font(scale);
        painter.setFont(reasonFont);
        painter.setPen(colors.warning);
        const QFontMetricsF reasonMetrics(reasonFont);
        painter.drawText(QRectF(area.left(), y, area.width(), reasonMetrics.height()), Qt::AlignLeft,
                         reasonMetrics.elidedText(*tile.suggestion.reason, Qt::ElideRight, area.width()));
    }
    const QFont priceFont = AppTypography::tabularPriceSmall().font(scale);
    const double buttonSide = 28;
    // Measured up from the lower edge, so the price does not move with the name or the reason.
    const QRectF bottomRow(area.left(), area.bottom() - buttonSide, area.width(), buttonSide);
    painter.setFont(priceFont);
    painter.setPen(colors.textPrimary);
    const QString price = CurrencyFormatter::format(item.price);
    // The price ends 32 before the right edge: 28 for the button and a gap of 4.
    painter.drawText(bottomRow.adjusted(0, 0, -buttonSide - 4, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetricsF(priceFont).elidedText(price, Qt::ElideRight, bottomRow.width() - buttonSide - 4));
    if (!item.isAvailable) {
        return;
    }
    if (item.isTracked && item.stockQty > lowStockLimit) {
        painter.setFont(AppTypography::caption().font(scale));
        painter.setPen(colors.textSecondary);
        painter.drawText(bottomRow, Qt::AlignVCenter | Qt::AlignRight, stockText(item.stockQty));
        return;
    }
    // The button is only drawn; this delegate handles no taps.
    const QRectF button(bottomRow.right() - buttonSide, bottomRow.top(), buttonSide, buttonSide);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ControlPainting::withOpacity(colors.accent, 0.15));
    painter.drawEllipse(button);
    AppIcons::paint(painter, button.adjusted(5, 5, -5, -5),
                    item.hasModifiers() ? QStringLiteral("tune") : QStringLiteral("add"), colors.accentStrong);
}
