/*
 * Builds the list of deliberate exceptions on the first call and returns that same list
 * afterwards.
 */
#include "kept_looks.h"

const QList<KeptLook>& keptLooks()
{
    static const QList<KeptLook> kept{
        {LookCheck::TapTarget,
         {},
         QStringLiteral("QScrollBar"),
         nullptr,
         QStringLiteral("lists scroll by dragging their content; the bar only shows where the list stands")},
    };
    return kept;
}
