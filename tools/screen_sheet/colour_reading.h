#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>

#include <optional>

// The colours a text or an icon is drawn in on a picture of its page, read
// from the pixels: the background is the colour most of the area has, the
// foreground the one that stands out most from it (a glyph's stems, where
// anti-aliasing leaves the full colour) inside the widget's face.
struct ColourReading {
    QColor foreground;
    QColor background;

    double contrast() const;
};

// Reads the part `inView` of the widget at `widget` on `picture`, leaving out
// the `covered` parts (what other widgets draw over it); none where nothing but
// the background is drawn. A colour seen only outside the widget's face (the
// pill inscribed in its rectangle) is what a rounded face leaves showing at its
// corners, not ink.
std::optional<ColourReading> readColours(const QImage& picture, const QRect& widget, const QRect& inView,
                                         const QList<QRect>& covered);
