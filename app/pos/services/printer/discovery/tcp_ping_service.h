#pragma once

#include "pos/services/printer/models/ping_result.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>

// Whether a printer accepts a TCP connection, and how long that takes. Nothing
// is written to the printer.
namespace TcpPingService {

inline constexpr std::chrono::milliseconds pingTimeout{1500};

// Never fails: a connection that fails is a failed result with the error's
// text form and the time it took.
QCoro::Task<PingResult> ping(QString host, int port, std::chrono::milliseconds timeout = pingTimeout);

} // namespace TcpPingService
