#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>

// How printing reaches one printer: connect, send one finished byte stream,
// disconnect. Callers disconnect also after a failed send. An instance holds
// one connection at a time, so every job that can overlap another uses an
// instance of its own. Failures are PrinterTransportException.
class PrinterTransportAdapter {
public:
    static constexpr std::chrono::milliseconds defaultConnectTimeout{3000};

    virtual ~PrinterTransportAdapter() = default;

    // True when the printer can now receive bytes.
    virtual QCoro::Task<bool> connect(QString address, int port,
                                      std::chrono::milliseconds timeout = defaultConnectTimeout) = 0;
    virtual QCoro::Task<> sendBytes(QByteArray bytes) = 0;
    // Safe to call when nothing is open.
    virtual QCoro::Task<> disconnect() = 0;
    virtual bool isConnected() const = 0;
    // Names the transport in messages ("... via <transportName>").
    virtual QString transportName() const = 0;
};
