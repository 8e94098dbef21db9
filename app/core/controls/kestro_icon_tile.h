#pragma once

#include "core/controls/kestro_card.h"

class IconView;

// An icon on a small square tile, or a circle, tinted with a colour of the
// theme: a card's or a sheet's mark, the kind of a list row, an empty list.
class KestroIconTile : public KestroCard {
    Q_OBJECT

public:
    enum class Shape { rounded, circle };

    // The icon takes ink, the strong accent by default, which reads on every tint.
    KestroIconTile(const QString& icon, int side, KestroColorRole tint, QWidget* parent = nullptr,
                   KestroColorRole ink = &KestroColorsExtension::accentStrong, Shape shape = Shape::rounded);

    IconView* icon() const;

private:
    IconView* _icon;
};
