#pragma once

#include "core/theme/kestro_colors_extension.h"

#include <QWidget>

class QBoxLayout;

// A rounded box that groups what sits on it: by default the theme's card (the
// surface, a border of one in the border colour, radius 12); any fill and
// outline of the theme's roles, each with an opacity, for a tinted box or a
// plain band. Its children are laid out by the owner, in the card's padded
// column or in a layout of its own.
class KestroCard : public QWidget {
    Q_OBJECT

public:
    struct Look {
        KestroColorRole fill = &KestroColorsExtension::surface;
        double fillOpacity = 1.0;
        KestroColorRole outline = &KestroColorsExtension::border;
        double outlineOpacity = 1.0;
        double outlineWidth = 1.0; // 0: none
        double radius = 12;

        // A light tint of tone with tone as its border: a warning box, a
        // selected choice.
        static Look tinted(KestroColorRole tone, double outlineWidth = 1.0);
    };

    explicit KestroCard(QWidget* parent = nullptr);
    KestroCard(const Look& look, QWidget* parent);

    const Look& look() const;
    void setLook(const Look& look);
    void setFill(KestroColorRole fill, double opacity = 1.0);
    // A width of 0 draws no outline.
    void setOutline(KestroColorRole outline, double width);
    // A column padded inside the outline, made on first use.
    QBoxLayout* column();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look _look;
    QBoxLayout* _column = nullptr;
};
