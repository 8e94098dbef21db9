#include "core/utils/detached_task.h"

#include "core/services/telemetry_service.h"
#include "engine/while_alive.h"

#include <QDebug>

#include <exception>

static QCoro::Task<> guarded(QCoro::Task<> task, QString source)
{
    std::exception_ptr failure;
    try {
        co_await std::move(task);
    } catch (const OwnerGone&) {
        // Its owner is gone: the work ends here, and that is no failure.
    } catch (const std::exception& error) {
        qWarning().noquote() << QStringLiteral("⚠️ [%1]: %2").arg(source, QString::fromUtf8(error.what()));
        failure = std::current_exception();
    } catch (...) {
        qWarning().noquote() << QStringLiteral("⚠️ [%1]: unknown failure").arg(source);
        failure = std::current_exception();
    }
    // Reported outside the handler (a catch block cannot wait); capturing never fails.
    if (failure) {
        co_await TelemetryService::captureException(failure, QString());
    }
}

void runDetached(QCoro::Task<> task, QString source)
{
    // Task<> is eager: it runs to its first suspension here and finishes on the loop.
    guarded(std::move(task), std::move(source));
}
