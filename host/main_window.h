#pragma once

#include <QMainWindow>
#include <QRect>
#include <QSize>

// The program's one window. It hosts the engine's view controller, which runs
// App, and keeps the frame it opens with while the controller goes in.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr QSize designedSize{1280, 800};

    explicit MainWindow(QWidget* parent = nullptr);

    // Where the window opens on a screen whose free area is `available`: at
    // its designed size, centred, where that area holds it; otherwise the
    // whole area, so that no control lies off a small screen.
    static QRect openingFrame(QRect available);

private:
    void _installEngine();
};
