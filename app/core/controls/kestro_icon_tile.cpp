/*
 * Builds the tile as a card with a zero-width outline: tileLook turns tint, side and shape into
 * the card's look, then the constructor fixes the size and centres an icon three fifths as wide,
 * 24 on a tile of 40.
 */
#include "core/controls/kestro_icon_tile.h"

#include "core/controls/icon_view.h"

#include <QHBoxLayout>

namespace {

constexpr double tintOpacity = 0.12;
constexpr double tileRadius = 10;

// A circle is the square with its corners rounded by half the side, 20 for a side of 40.
KestroCard::Look tileLook(KestroColorRole tint, int side, KestroIconTile::Shape shape)
{
    return {.fill = tint,
            .fillOpacity = tintOpacity,
            .outlineWidth = 0,
            .radius = shape == KestroIconTile::Shape::circle ? side / 2.0 : tileRadius};
}

} // namespace

KestroIconTile::KestroIconTile(const QString& icon, int side, KestroColorRole tint, QWidget* parent,
                               KestroColorRole ink, Shape shape)
    : KestroCard(tileLook(tint, side, shape), parent)
    , _icon(new IconView(icon, side * 3 / 5, ink, this))
{
    setFixedSize(side, side);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_icon, 0, Qt::AlignCenter);
}

IconView* KestroIconTile::icon() const
{
    return _icon;
}
