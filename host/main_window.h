#pragma once

#include <QMainWindow>
#include <QSize>

// The program's one window. It hosts the engine's view controller, which runs
// App, and keeps the size it was designed with while the controller goes in.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr QSize designedSize{1280, 800};

    explicit MainWindow(QWidget* parent = nullptr);

private:
    void _installEngine();
};
