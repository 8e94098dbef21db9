#pragma once

#include "core/theme/kestro_colors_extension.h"

#include <QFrame>

#include <optional>

// A rounded panel of the till screens: a surface with a border, or a tint of a
// colour role (a warning box, a selected chip) with that colour as its border.
// Follows the theme in force where it sits.
class TillPanel : public QFrame {
    Q_OBJECT

public:
    explicit TillPanel(std::optional<KestroColorRole> tint = std::nullopt, QWidget* parent = nullptr);

    void setTint(std::optional<KestroColorRole> tint);
    void setBorderWidth(double width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<KestroColorRole> _tint;
    double _borderWidth = 1;
};
