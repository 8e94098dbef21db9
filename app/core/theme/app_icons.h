#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

#include <optional>

class QPainter;
class QRectF;

// The Material Design icon font, compiled in as a resource (":/icons/"), drawn by
// the icon's name: the font's ligatures turn the text "print" into the printer
// icon. Names are the font's own ("check_circle", "backspace", "lock").
namespace AppIcons {

// The family the bundled icon font registered under; empty when it could not be
// loaded (icons then draw nothing).
QString fontFamily();

// Whether `name` is one icon of the font (its text shapes to a single glyph).
bool hasIcon(const QString& name);

// The icon named `name` in `color`, drawn crisp at whatever size it is asked for.
// Without a colour it takes the foreground of the theme on the application when
// it is drawn (the muted text colour while disabled), so it follows a change of
// theme. A name the font does not know draws nothing and logs a warning, so a
// misspelt icon shows up in the screenshot sheet's check.
QIcon icon(const QString& name, std::optional<QColor> color = std::nullopt);

// Draws the icon named `name` filling `box` (a square gives the icon's full size).
void paint(QPainter& painter, const QRectF& box, const QString& name, const QColor& color);

} // namespace AppIcons
