#pragma once

#include <QScrollArea>

class QHBoxLayout;

// A row of controls that scrolls sideways once they outrun its width, as high
// as they are. No frame and no scroll bars: a finger drags it, and a mouse
// wheel, which turns one way only, moves it sideways. While the controls fit,
// they sit at the end it packs them to. It shows what it stands on behind
// them.
class HorizontalScrollRow : public QScrollArea {
    Q_OBJECT

public:
    enum class Packing { start, end };

    explicit HorizontalScrollRow(Packing packing, QWidget* parent = nullptr);

    // After the controls already there.
    void addWidget(QWidget* widget);
    // Takes every control out. Each is deleted once the event loop is back:
    // the tap that led here may still run in one of them.
    void clear();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    Packing _packing;
    QHBoxLayout* _row;
};
