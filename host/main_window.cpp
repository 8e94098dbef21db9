#include "host/main_window.h"

#include "host/register_generated_plugins.h"

#include "engine/view_controller.h"

#include <QScreen>

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Kestro POS"));
    const QRect available = screen()->availableGeometry();
    const QRect frame = openingFrame(available);
    setGeometry(frame);
    if (frame == available) {
        // A window manager then fits the window, its title bar included, to
        // the free area; without one the geometry above already does.
        setWindowState(Qt::WindowMaximized);
    }
    _installEngine();
}

QRect MainWindow::openingFrame(QRect available)
{
    if (available.width() < designedSize.width() || available.height() < designedSize.height()) {
        return available;
    }
    QRect frame(QPoint(0, 0), designedSize);
    frame.moveCenter(available.center());
    return frame;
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
