#pragma once

#include <QAbstractButton>

// An on/off switch: a rounded track with a knob, accent while on. It shows
// what it is told; a tap emits `toggled` with the value asked for.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT

public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
