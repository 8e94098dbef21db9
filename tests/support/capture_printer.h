#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>

#include <qcoro/qcorotask.h>

#include <chrono>

class QTcpSocket;

namespace test {

// A network printer on 127.0.0.1 that prints nothing: it keeps the exact bytes of
// each connection as one job, finished when the peer closes the connection.
class CapturePrinter : public QObject {
    Q_OBJECT

public:
    // Port 0 takes any free port. Throws std::runtime_error when it cannot listen.
    explicit CapturePrinter(quint16 port = 0);
    ~CapturePrinter() override;

    quint16 port() const;
    QList<QByteArray> jobs() const; // finished jobs, in the order their connections closed

    // The oldest finished job that no earlier call returned, waiting for one when there
    // is none yet. Throws std::runtime_error when none finishes within `timeout`.
    QCoro::Task<QByteArray> nextJob(std::chrono::milliseconds timeout = std::chrono::seconds(5));

signals:
    void jobFinished();

private:
    void _accept();
    void _read(QTcpSocket* socket);
    void _finish(QTcpSocket* socket);

    QTcpServer _server;
    QHash<QTcpSocket*, QByteArray> _openJobs;
    QList<QByteArray> _jobs;
    qsizetype _nextUnreadJob = 0;
};

} // namespace test
