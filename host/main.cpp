/*
 * Starts the program: application object, identity, policies, window, then the event loop, with
 * time marks along the way. The identity is set before the window is built, because building the
 * window loads App.
 */
#include "host/app_delegate.h"
#include "host/build_info.h"
#include "host/main_window.h"

#include "engine/startup_trace.h"

#include <QApplication>

int main(int argc, char** argv)
{
    StartupTrace::mark("main entered");
    QApplication application(argc, argv);
    StartupTrace::mark("application made");
    const BuildInfo build = BuildInfo::current();
    // Settings and data folders: ~/.config/Kestro/kestro_pos, ~/.local/share/Kestro/kestro_pos.
    QApplication::setOrganizationName(QStringLiteral("Kestro"));
    QApplication::setApplicationName(QStringLiteral("kestro_pos"));
    QApplication::setApplicationDisplayName(build.appName);
    QApplication::setApplicationVersion(build.version);

    // Locals are destroyed in reverse order: the window goes first, then the delegate, and the
    // application object last.
    AppDelegate delegate;
    MainWindow window;
    StartupTrace::mark("window built, App loaded, plug-ins registered");
    window.show();
    StartupTrace::mark("window shown");
    return QApplication::exec();
}
