#pragma once

#include <QPoint>

#include <cstdint>

class QWidget;

namespace test {

// A press at `position` (in `root`'s coordinates), delivered to the deepest
// child there and passed up the parents that ignore it, as a real tap would be.
void pressAt(QWidget* root, QPoint position);
// Drags on `grabber` (the widget that accepted the press) from `from` to `to`
// over `durationMs`, then releases; positions in `grabber`'s coordinates.
void dragOn(QWidget* grabber, QPoint from, QPoint to, std::uint64_t durationMs);

} // namespace test
