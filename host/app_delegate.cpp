/*
 * Sets the quit policy for the whole application and parents the signal handler to the delegate,
 * which deletes it.
 */
#include "host/app_delegate.h"

#include "host/termination_signal_handler.h"

#include <QApplication>

AppDelegate::AppDelegate(QObject* parent)
    : QObject(parent)
{
    QApplication::setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
    new TerminationSignalHandler(this);
}

bool AppDelegate::applicationShouldTerminateAfterLastWindowClosed()
{
    return true;
}
