#pragma once

class QScrollArea;
class QWidget;

namespace ScrollStop {

// The scroll position at which `area` shows `target` (a widget inside it)
// wholly, at its bottom edge when it has to scroll for it, moved on just far
// enough that its top edge passes through nothing read or tapped (a text, an
// icon, a button): a row the edge would cut goes out of view whole. It may lie
// past the area's range; 0 when `target` shows unscrolled.
int showingAtBottom(const QScrollArea& area, const QWidget& target);

} // namespace ScrollStop
