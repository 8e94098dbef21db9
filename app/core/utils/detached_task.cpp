#include "core/utils/detached_task.h"

#include <QDebug>

#include <exception>

static QCoro::Task<> guarded(QCoro::Task<> task, QString source)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& error) {
        qWarning().noquote() << QStringLiteral("⚠️ [%1]: %2").arg(source, QString::fromUtf8(error.what()));
    } catch (...) {
        qWarning().noquote() << QStringLiteral("⚠️ [%1]: unknown failure").arg(source);
    }
}

void runDetached(QCoro::Task<> task, QString source)
{
    // Task<> is eager: it runs to its first suspension here and finishes on the loop.
    guarded(std::move(task), std::move(source));
}
