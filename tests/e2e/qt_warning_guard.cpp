/*
 * Collects Qt's warnings and worse while a guard lives, and still hands every message to the
 * handler before it. The state is file-wide because Qt calls a plain function with no guard at
 * hand, so guards should not overlap.
 */
#include "e2e/qt_warning_guard.h"

#include <QMutex>
#include <QMutexLocker>

#include <utility>

namespace e2e {

namespace {

// Warnings a run may print, each with why it is no fault of the register.
struct AllowedWarning {
    const char* contains;
    const char* reason;
};

constexpr AllowedWarning allowedWarnings[] = {
    {"This plugin does not support propagateSizeHints()",
     "the offscreen platform cannot size native windows; a real display never prints it"},
};

// Qt may call the handler from any thread, so `caught` is touched only under this lock.
QMutex caughtMutex;
QStringList caught;
QtMessageHandler previousHandler = nullptr;

bool isAllowed(const QString& message)
{
    for (const AllowedWarning& allowed : allowedWarnings) {
        if (message.contains(QLatin1String(allowed.contains))) {
            return true;
        }
    }
    return false;
}

} // namespace

QtWarningGuard::QtWarningGuard()
{
    _previous = qInstallMessageHandler(&QtWarningGuard::_handle);
    previousHandler = _previous;
}

QtWarningGuard::~QtWarningGuard()
{
    qInstallMessageHandler(_previous);
    previousHandler = nullptr;
}

QStringList QtWarningGuard::takeWarnings()
{
    const QMutexLocker lock(&caughtMutex);
    // Taking empties the list, so a warning is charged to one stage only.
    return std::exchange(caught, {});
}

void QtWarningGuard::_handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && !isAllowed(message)) {
        const QMutexLocker lock(&caughtMutex);
        caught.append(message);
    }
    // Passed on after the lock is released, allowed or not.
    if (previousHandler != nullptr) {
        previousHandler(type, context, message);
    }
}

} // namespace e2e
