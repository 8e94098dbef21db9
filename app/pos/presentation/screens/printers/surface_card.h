#pragma once

#include "core/theme/kestro_colors_extension.h"

#include <QWidget>

class QBoxLayout;

// The rounded box the printer settings group their controls in: a fill and an
// outline of the theme's roles, each with an opacity.
class SurfaceCard : public QWidget {
    Q_OBJECT

public:
    struct Look {
        KestroColorRole fill = &KestroColorsExtension::surface;
        double fillOpacity = 1.0;
        KestroColorRole outline = &KestroColorsExtension::border;
        double outlineOpacity = 1.0;
        double outlineWidth = 1.0;
        double radius = 12;
    };

    explicit SurfaceCard(QWidget* parent = nullptr);

    void setLook(const Look& look);
    // The card's column, padded inside the outline.
    QBoxLayout* column() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look _look;
    QBoxLayout* _column;
};
