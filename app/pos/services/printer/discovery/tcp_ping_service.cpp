/*
 * Times one TCP connection attempt and turns either outcome into a PingResult.
 */
#include "pos/services/printer/discovery/tcp_ping_service.h"

#include "pos/services/printer/drivers/printer_transport_exception.h"
#include "pos/services/printer/drivers/tcp_connection.h"

#include <QElapsedTimer>

#include <optional>

namespace TcpPingService {

QCoro::Task<PingResult> ping(QString host, int port, std::chrono::milliseconds timeout)
{
    QElapsedTimer stopwatch;
    stopwatch.start();
    TcpConnection connection;
    std::optional<QString> failure;
    try {
        co_await connection.open(host.trimmed(), port, timeout);
    } catch (const PrinterTransportException& error) {
        failure = error.toString();
    }
    // Taken before the close, so closing does not count towards the latency; a failed attempt
    // reports its time too.
    const qint64 elapsedMs = stopwatch.elapsed();
    if (failure) {
        co_return PingResult::failure(*failure, elapsedMs);
    }
    // Only an opened connection gets here, failures having returned above.
    co_await connection.close();
    co_return PingResult::success(elapsedMs);
}

} // namespace TcpPingService
