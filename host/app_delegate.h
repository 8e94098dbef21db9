#pragma once

#include <QObject>

// The application's policies: closing the main window quits the program, and a
// termination signal closes the window the same way.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    explicit AppDelegate(QObject* parent = nullptr);

    static bool applicationShouldTerminateAfterLastWindowClosed();
};
