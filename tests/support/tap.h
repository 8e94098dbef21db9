#pragma once

class QString;
class QWidget;

namespace test {

// A left-button press and release in the middle of `widget`, as a finger's tap.
void tap(QWidget* widget);

// Taps a numeric keypad's keys, found by their object names, one per digit.
void tapDigits(QWidget* keypad, const QString& digits);

} // namespace test
