#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// Every failure of a printer transport. Callers decide on its kind, never on
// its text; the text form is what the screens show.
class PrinterTransportException : public std::exception {
public:
    enum class Kind {
        socket,  // a connect, write or flush failed, or nothing is connected
        timeout, // a connect had no answer, or a job was not taken, in its time
        state,   // the transport has no printer to send to
        generic, // anything else, such as a print-service command that failed
    };

    PrinterTransportException(Kind kind, QString message);

    static PrinterTransportException socket(QString message);
    static PrinterTransportException timeout(QString message);
    static PrinterTransportException state(QString message);
    static PrinterTransportException generic(QString message);

    Kind kind() const;
    QString message() const;

    // "SocketException: <message>" for socket failures and time-outs (whose
    // message says "timed out"), "Exception: <message>" for generic ones, the
    // message alone for state failures.
    QString toString() const;
    const char* what() const noexcept override;

private:
    Kind _kind;
    QString _message;
    QByteArray _what;
};
