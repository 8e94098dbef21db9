#include "host/main_window.h"

#include "host/register_generated_plugins.h"

#include "engine/view_controller.h"

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Kestro POS"));
    resize(designedSize);
    _installEngine();
}

void MainWindow::_installEngine()
{
    auto* viewController = new ViewController;
    const QRect frame = geometry();
    setCentralWidget(viewController);
    // Installing the controller would otherwise fit the window to the
    // controller's view, a visible resize when the window opens.
    setGeometry(frame);
    RegisterGeneratedPlugins(*viewController);
}
