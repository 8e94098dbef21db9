#pragma once

#include "core/theme/kestro_colors_extension.h"
#include "core/theme/text_style.h"

#include <QLabel>

// A plain-text label in one text style and one colour role of the theme in
// force where it sits, both followed when the theme or the text scale changes.
class ThemedLabel : public QLabel {
    Q_OBJECT

public:
    ThemedLabel(const QString& text, TextStyle style, KestroColorRole color, QWidget* parent = nullptr);

    KestroColorRole colorRole() const;
    void setColorRole(KestroColorRole color);

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void _applyFont();
    // One line, width wide, whose symbols the bundled font lacks, drawn with
    // icons in their place.
    void _drawLineWithSymbols(QPainter& painter, const QColor& color, double width);

    TextStyle _style;
    KestroColorRole _color;
};
