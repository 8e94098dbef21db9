#pragma once

#include "core/utils/clock.h"
#include "pos/services/printer/drivers/network_job_deadline.h"
#include "pos/services/printer/drivers/printer_transport_adapter.h"

#include <QObject>

#include <memory>

class TcpConnection;

// Raw ESC/POS bytes over TCP (port 9100 on network printers). Every connect
// wakes the printer with CAN + initialise; a payload that begins with the
// initialise command has its head sent alone, so the printer settles before
// the rest arrives. A send ends only once the printer has acknowledged every
// byte, and each connection's job ends within `deadline`: a printer that stops
// reading fails the job with a time-out ("timed out") instead of holding it.
// Destroyed with an operation under way, it ends that operation at once
// (OwnerGone) and resets its connection.
class NetworkTcpSocketDriver : public PrinterTransportAdapter {
public:
    // The pauses after the wake bytes and the head are timed by `pauseClock`.
    // The printer needs the whole pause: a SystemClock's timers are precise,
    // where Qt's default coarse timer may end a pause up to 5 % early.
    explicit NetworkTcpSocketDriver(NetworkJobDeadline deadline = {},
                                    std::unique_ptr<const Clock> pauseClock = std::make_unique<SystemClock>());
    ~NetworkTcpSocketDriver() override;

    // Closes any open connection first. Never answers false: a refused or
    // timed-out connect fails, and the driver then holds no connection.
    QCoro::Task<bool> connect(QString address, int port,
                              std::chrono::milliseconds timeout = defaultConnectTimeout) override;
    QCoro::Task<> sendBytes(QByteArray bytes) override;
    QCoro::Task<> disconnect() override;
    bool isConnected() const override;
    QString transportName() const override;

private:
    NetworkJobDeadline _deadline;
    // The driver's own, so a driver destroyed during a pause unwinds the
    // operation (OwnerGone) instead of resuming into it.
    const std::unique_ptr<const Clock> _pauseClock;
    // Shared with the operation under way, so that a disconnect running in
    // between cannot free the socket under a suspended write.
    std::shared_ptr<TcpConnection> _connection;
    // Ends the waits on every connection made here when the driver goes,
    // even on one an operation still holds (TcpConnection).
    const QObject _lifetime;
};
