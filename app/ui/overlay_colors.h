#pragma once

#include <QColor>

// Colours of what the navigator draws itself: the barrier behind dialogs and
// sheets and the notices. (The panels of dialogs and sheets take the surface of
// the theme in force.) These defaults only keep an unthemed window legible.
struct OverlayColors {
    QColor barrier = QColor::fromRgba(0x8A000000);
    QColor noticeNeutral = QColor(0x33, 0x33, 0x33);
    QColor noticeSuccess = QColor(0x16, 0xA3, 0x4A);
    QColor noticeDanger = QColor(0xDC, 0x26, 0x26);
    QColor noticeText = QColor(0xFF, 0xFF, 0xFF);
};
