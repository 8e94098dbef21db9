#pragma once

#include <QScrollArea>

class QHBoxLayout;

// A row of controls that scrolls sideways once they outrun its width, as high
// as they are. No frame and no scroll bars: a finger drags it, and a mouse
// wheel, which turns one way only, moves it sideways. While the controls fit,
// they sit at its right end. It shows what it stands on behind them.
class HorizontalScrollRow : public QScrollArea {
    Q_OBJECT

public:
    explicit HorizontalScrollRow(QWidget* parent = nullptr);

    void addWidget(QWidget* widget);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    QHBoxLayout* _row;
};
