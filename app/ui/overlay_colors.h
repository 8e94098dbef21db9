#pragma once

#include <QColor>

// Colours of what the navigator draws itself: the barrier behind dialogs and
// sheets. (The panels of dialogs and sheets take the surface of the theme in
// force, the notices their colours from it.) This default only keeps an
// unthemed window legible.
struct OverlayColors {
    QColor barrier = QColor::fromRgba(0x8A000000);
};
