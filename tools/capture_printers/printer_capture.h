#pragma once

#include <QByteArray>
#include <QDir>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

namespace capture_printers {

// One network printer on 127.0.0.1 that prints to a folder: every job it
// receives is written as its raw bytes (<name>-<time>-<n>.bin) and as the text
// the paper would show (.txt), and announced with one line on standard output.
// A connection may carry several jobs; they are written when it closes.
class PrinterCapture : public QObject {
    Q_OBJECT

public:
    // Port 0 takes any free port. Throws std::runtime_error when it cannot listen.
    PrinterCapture(QString name, quint16 port, QDir folder, QObject* parent = nullptr);

    const QString& name() const { return _name; }
    quint16 port() const;

private:
    void _accept();
    void _finish(QTcpSocket* socket);
    void _write(const QByteArray& job);

    QString _name;
    QDir _folder;
    QTcpServer _server;
    QHash<QTcpSocket*, QByteArray> _received;
    int _jobCount = 0;
};

} // namespace capture_printers
