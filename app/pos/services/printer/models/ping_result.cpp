/*
 * Makes the two kinds of ping outcome and words them for display; a success holds no error, and a
 * failure may still hold a latency.
 */
#include "pos/services/printer/models/ping_result.h"

PingResult PingResult::success(qint64 latencyMs)
{
    return {.isSuccess = true, .latencyMs = latencyMs, .error = std::nullopt};
}

PingResult PingResult::failure(const QString& error, std::optional<qint64> latencyMs)
{
    return {.isSuccess = false, .latencyMs = latencyMs, .error = error};
}

QString PingResult::toString() const
{
    if (isSuccess) {
        // A success without a latency reads as "Connected (0ms)".
        return QStringLiteral("Connected (%1ms)").arg(latencyMs.value_or(0));
    }
    return QStringLiteral("Failed: %1").arg(error.value_or(QString()));
}
