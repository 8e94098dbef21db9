#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

struct KestroColorsExtension;

// The grip at the top edge of a bottom sheet that shows it can be dragged
// down: a small rounded bar in a colour of the theme.
class SheetGrip : public QWidget {
public:
    using Colour = std::function<QColor(const KestroColorsExtension& colors)>;

    SheetGrip(QSize size, Colour colour, QWidget* parent);

    // The border colour, which most sheets use.
    static QColor border(const KestroColorsExtension& colors);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Colour _colour;
};
