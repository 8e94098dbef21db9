#pragma once

class QPoint;
class QWidget;

namespace test {

// A mouse wheel turned by `angle` (in eighths of a degree, as a wheel event
// carries it; a notch is 120) with the pointer over the middle of `widget`,
// delivered as the window system delivers it: to the widget first, then up
// through the parents that leave it unhandled.
void turnWheelOver(QWidget* widget, QPoint angle);
// The same for a plain wheel turned by `notches` (positive: down the page).
void turnWheelOver(QWidget* widget, int notches);

} // namespace test
