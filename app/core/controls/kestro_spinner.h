#pragma once

#include "core/theme/kestro_colors_extension.h"

#include <QColor>
#include <QWidget>

class QVariantAnimation;

// The one "work is under way" mark of the register: an arc of three quarters
// that turns while it is shown, in a colour role of the theme in force (or a
// fixed colour where the control around it fixes its foreground).
class KestroSpinner : public QWidget {
    Q_OBJECT

public:
    explicit KestroSpinner(int size, KestroColorRole color = &KestroColorsExtension::accent, QWidget* parent = nullptr);

    void setColorRole(KestroColorRole color);
    // A valid colour wins over the role; an invalid one returns to the role.
    void setFixedColor(QColor color);
    void setStrokeWidth(double width);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    KestroColorRole _color;
    QColor _fixedColor;
    double _strokeWidth;
    QVariantAnimation* _turn;
};
