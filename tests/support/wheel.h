#pragma once

class QWidget;

namespace test {

// A mouse wheel turned by `notches` (positive: down the page) with the pointer
// over the middle of `widget`, delivered as the window system delivers it: to
// the widget first, then up through the parents that leave it unhandled.
void turnWheelOver(QWidget* widget, int notches);

} // namespace test
