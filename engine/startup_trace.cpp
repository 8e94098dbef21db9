/*
 * Logs the time spent on start-up steps, using function-local statics that hold the clock and the
 * previous mark between calls.
 */
#include "engine/startup_trace.h"

#include <QElapsedTimer>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(startupTrace, "kestro.startup", QtInfoMsg)

void StartupTrace::mark(const char* step)
{
    if (!startupTrace().isDebugEnabled()) {
        return;
    }
    static QElapsedTimer sinceFirst;
    static qint64 previousNs = 0;
    // The first mark that gets this far starts the clock, so both of its figures are close to
    // zero.
    if (!sinceFirst.isValid()) {
        sinceFirst.start();
    }
    const qint64 nowNs = sinceFirst.nsecsElapsed();
    qCDebug(startupTrace).noquote() << QStringLiteral("⏱️ [Startup]: %1 ms (+%2) %3")
                                           .arg(static_cast<double>(nowNs) / 1e6, 0, 'f', 1)
                                           .arg(static_cast<double>(nowNs - previousNs) / 1e6, 0, 'f', 1)
                                           .arg(QString::fromUtf8(step));
    previousNs = nowNs;
}
