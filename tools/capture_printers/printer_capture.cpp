/*
 * Collects what each connection sends and, when it closes, splits the bytes into jobs and writes
 * every job as a pair of files. It is driven by socket signals: accepting sets up a buffer per
 * socket, reading fills it and disconnecting empties it.
 */
#include "capture_printers/printer_capture.h"

#include "capture_printers/escpos_reader.h"

#include <QDateTime>
#include <QFile>
#include <QTcpSocket>
#include <QTextStream>

#include <stdexcept>

namespace capture_printers {

// Replaces a file already at that path; a short write counts as a failure.
static void writeFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size()) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
}

PrinterCapture::PrinterCapture(QString name, quint16 port, QDir folder, QObject* parent)
    : QObject(parent)
    , _name(std::move(name))
    , _folder(std::move(folder))
{
    if (!_server.listen(QHostAddress::LocalHost, port)) {
        throw std::runtime_error(QStringLiteral("%1 cannot listen on 127.0.0.1:%2: %3")
                                     .arg(_name)
                                     .arg(port)
                                     .arg(_server.errorString())
                                     .toStdString());
    }
    connect(&_server, &QTcpServer::newConnection, this, &PrinterCapture::_accept);
}

quint16 PrinterCapture::port() const
{
    return _server.serverPort();
}

void PrinterCapture::_accept()
{
    // One signal may stand for several waiting connections, so this runs until none is left.
    while (QTcpSocket* socket = _server.nextPendingConnection()) {
        _received.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { _received[socket] += socket->readAll(); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { _finish(socket); });
    }
}

void PrinterCapture::_finish(QTcpSocket* socket)
{
    // Taking the entry out leaves no key for a socket about to be deleted, and the last read picks
    // up bytes not yet collected.
    const QByteArray stream = _received.take(socket) + socket->readAll();
    // Deleted later because this runs inside the socket's own signal.
    socket->deleteLater();
    QList<QByteArray> jobs;
    try {
        // Splitting throws for the whole stream, so one bad byte keeps earlier jobs from being
        // split off too.
        jobs = EscPosReader::splitJobs(stream);
    } catch (const std::exception&) {
        // Unreadable bytes are still what the printer got: kept whole, as one job.
        jobs = {stream};
    }
    for (const QByteArray& job : jobs) {
        _write(job);
    }
}

void PrinterCapture::_write(const QByteArray& job)
{
    // The count runs across connections, so jobs finished within the same second still get
    // different names.
    const QString base =
        _folder.filePath(QStringLiteral("%1-%2-%3")
                             .arg(_name, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")))
                             .arg(++_jobCount));
    QString note;
    QByteArray text;
    try {
        const EscPosReader::PrintedJob printed = EscPosReader::read(job);
        text = printed.text().toUtf8();
        note = printed.kicksDrawer() ? QStringLiteral(" (drawer kicked)") : QString();
    } catch (const std::exception& error) {
        // The raw file is still written in this case, and the text file gives the reason.
        text = QByteArray("Could not be read: ") + error.what() + '\n';
        note = QStringLiteral(" (could not be read)");
    }
    QTextStream output(stdout);
    try {
        // Raw bytes go first, so they are kept even if the text cannot be written.
        writeFile(base + QStringLiteral(".bin"), job);
        writeFile(base + QStringLiteral(".txt"), text);
    } catch (const std::exception& error) {
        // Reported and not thrown on, so the remaining jobs of the connection are still tried.
        output << _name << ": " << error.what() << Qt::endl;
        return;
    }
    output << _name << ": job written to " << base << ".txt" << note << Qt::endl;
}

} // namespace capture_printers
