#pragma once

class QScrollArea;
class QWidget;

// A frameless scroll area for a screen's content that lets the screen's own
// background show through, and that wishes for its whole content: where it is
// given that height, nothing scrolls.
QScrollArea* pageScrollArea(QWidget* content, QWidget* parent);
