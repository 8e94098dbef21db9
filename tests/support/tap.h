#pragma once

class QPoint;
class QString;
class QWidget;

namespace test {

// A left-button press and release in the middle of `widget`, as a finger's tap.
void tap(QWidget* widget);
// The same tap at the middle of `widget` as the window system delivers it: to
// the window, which sends the press to whatever lies at that point (the
// widget, or what is laid over it) and the release to what took the press.
void tapOnScreen(QWidget* widget);
// The same at `position`, in `widget`'s coordinates.
void tapOnScreen(QWidget* widget, QPoint position);

// Taps a numeric keypad's keys, found by their object names, one per digit.
void tapDigits(QWidget* keypad, const QString& digits);

} // namespace test
