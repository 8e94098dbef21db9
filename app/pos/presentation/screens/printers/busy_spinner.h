#pragma once

#include "core/theme/kestro_colors_extension.h"

#include <QWidget>

class QVariantAnimation;

// A small turning arc that says work is under way.
class BusySpinner : public QWidget {
    Q_OBJECT

public:
    BusySpinner(int size, KestroColorRole color, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    KestroColorRole _color;
    QVariantAnimation* _turn;
    double _angle = 0;
};
