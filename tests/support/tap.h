#pragma once

class QWidget;

namespace test {

// A left-button press and release in the middle of `widget`, as a finger's tap.
void tap(QWidget* widget);

} // namespace test
