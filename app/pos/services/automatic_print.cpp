/*
 * Awaits one print job and turns an unsuccessful result or a std::exception into a warning, so
 * whoever awaits `run` goes on as after a success.
 */
#include "pos/services/automatic_print.h"

#include "pos/services/printer/dispatch/print_dispatch_result.h"

#include <QDebug>

namespace AutomaticPrint {

namespace {

void logFailure(const QString& source, PrintOrderType type, const QString& why)
{
    qWarning().noquote()
        << QStringLiteral("⚠️ [%1]: automatic %2 not printed: %3").arg(source, toString(type), why);
}

} // namespace

// The parameters are taken by value so that they live in the coroutine's frame and still exist
// after the wait.
QCoro::Task<> run(QString source, PrintOrderType type, Print print)
{
    // `print()` is called inside the try too, so a throw before any task exists is also logged.
    try {
        const PrintDispatchResult printed = co_await print();
        if (!printed.isSuccess()) {
            logFailure(source, type, printed.error().value_or(QStringLiteral("no printer answered")));
        }
    } catch (const std::exception& error) {
        logFailure(source, type, QString::fromUtf8(error.what()));
    }
}

} // namespace AutomaticPrint
