#pragma once

#include "core/theme/kestro_colors_extension.h"

#include <QList>
#include <QString>

// What the look check flags. CutText: a text not shown whole: a badge's or a
// chip's for want of width or cut short before it was handed over, any text
// cut by the top edge of a body its screen scrolled down, and any text cut by
// the bottom edge of the screen or by one no scrolling moves it past.
enum class LookCheck { Contrast, TapTarget, CutText };

// A look a screen keeps on purpose although the check flags it: a colour the
// screen's design fixes for that control (an accent highlight, a muted
// caption), a size it fixes, or a text it cuts at a width it fixes. Each
// entry says why.
struct KeptLook {
    LookCheck check;
    // Pages whose name starts with this; empty for every page.
    QString pages;
    // The widget's object name, or its class where it has none; a name ending
    // in "*" stands for every name that begins with the rest. For a text cut
    // by the bottom edge of the screen, the scroll area it is cut in.
    QString widget;
    // Contrast only: the colour the text or icon keeps; null for any colour.
    KestroColorRole foreground = nullptr;
    QString why;
};

const QList<KeptLook>& keptLooks();
