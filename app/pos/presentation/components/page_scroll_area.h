#pragma once

class QScrollArea;
class QWidget;

// A frameless scroll area for a screen's content that lets the screen's own
// background show through.
QScrollArea* pageScrollArea(QWidget* content, QWidget* parent);
