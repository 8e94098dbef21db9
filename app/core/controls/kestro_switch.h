#pragma once

#include <QAbstractButton>

// An on/off switch: a rounded track with a knob, accent while on, in a target
// 44 high so a finger finds it. A tap or Space flips it and emits toggled().
class KestroSwitch : public QAbstractButton {
    Q_OBJECT

public:
    explicit KestroSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
