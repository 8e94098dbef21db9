/*
 * Turns the theme's colours into one style sheet for a register widget and reapplies it when the
 * style or the parent changes.
 */
#include "pos/presentation/screens/register/register_style.h"

#include "core/theme/kestro_colors_build_context.h"

#include <QEvent>
#include <QWidget>

namespace {

QString sheetFor(const KestroColorsExtension& colors)
{
    // The seven colours are filled in by position: a checked button, for example, gets %5, the
    // accent, as background and border and %6, the surface colour, as text.
    return QStringLiteral(
               "QPushButton, QToolButton { background: %1; color: %2; border: 1px solid %3; border-radius: 10px; }"
               "QPushButton { padding: 6px 8px; }"
               "QToolButton { padding: 2px; }"
               "QPushButton:hover, QToolButton:hover { background: %4; }"
               "QPushButton:checked { background: %5; color: %6; border-color: %5; }"
               "QPushButton:disabled, QToolButton:disabled { color: %7; }"
               "QPushButton:flat { background: transparent; border: none; }"
               "QToolButton[autoRaise=\"true\"] { background: transparent; border: none; }"
               "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }")
        .arg(colors.surface.name(), colors.textPrimary.name(), colors.border.name(), colors.surfaceSubtle.name(),
             colors.accent.name(), colors.surface.name(), colors.textMuted.name());
}

} // namespace

namespace RegisterStyle {

void follow(QWidget& root, const QEvent* event)
{
    // A null event is the direct call after building and goes straight on. A new parent counts
    // too, since the colours are looked up from `root` and may depend on where it sits.
    if (event != nullptr && event->type() != QEvent::StyleChange && event->type() != QEvent::ParentChange) {
        return;
    }
    const QString sheet = sheetFor(KestroColorsBuildContext::colors(&root));
    // Setting the sheet sends another style change: only a new one is set.
    if (root.styleSheet() != sheet) {
        root.setStyleSheet(sheet);
    }
}

} // namespace RegisterStyle
