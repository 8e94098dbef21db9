#pragma once

#include "core/controls/themed_label.h"

#include <QStringList>

// A plain-text label of at most a given number of lines in whatever width it
// is given: its text wraps between words and the last line ends in "…" where
// the text runs on. It never asks for more width than an ellipsis, so however
// long its text, it never widens what holds it.
class ElidedLabel : public ThemedLabel {
    Q_OBJECT

public:
    ElidedLabel(const QString& text, TextStyle style, KestroColorRole color, int maxLines, QWidget* parent = nullptr);

    // The lines as drawn in the current width.
    QStringList visibleLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList _linesFor(int textWidth) const;
    int _verticalMargins() const;

    int _maxLines;
};
