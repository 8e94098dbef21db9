/*
 * Pairs a transport failure's kind and message with a text form fixed at construction. The named
 * factories choose the kind, and textForm puts the matching prefix, if there is one, in front.
 * message() returns the bare text, while toString() and what() both read the stored UTF-8 form.
 */
#include "pos/services/printer/drivers/printer_transport_exception.h"

#include <utility>

static QString textForm(PrinterTransportException::Kind kind, const QString& message)
{
    switch (kind) {
    // The prefix does not tell these two apart; kind() does.
    case PrinterTransportException::Kind::socket:
    case PrinterTransportException::Kind::timeout:
        return QStringLiteral("SocketException: ") + message;
    case PrinterTransportException::Kind::generic:
        return QStringLiteral("Exception: ") + message;
    case PrinterTransportException::Kind::state:
        break;
    }
    return message;
}

// The text is built from _kind and _message, so both must be declared before _what.
PrinterTransportException::PrinterTransportException(Kind kind, QString message)
    : _kind(kind)
    , _message(std::move(message))
    , _what(textForm(_kind, _message).toUtf8())
{
}

PrinterTransportException PrinterTransportException::socket(QString message)
{
    return {Kind::socket, std::move(message)};
}

PrinterTransportException PrinterTransportException::timeout(QString message)
{
    return {Kind::timeout, std::move(message)};
}

PrinterTransportException PrinterTransportException::state(QString message)
{
    return {Kind::state, std::move(message)};
}

PrinterTransportException PrinterTransportException::generic(QString message)
{
    return {Kind::generic, std::move(message)};
}

PrinterTransportException::Kind PrinterTransportException::kind() const
{
    return _kind;
}

QString PrinterTransportException::message() const
{
    return _message;
}

QString PrinterTransportException::toString() const
{
    return QString::fromUtf8(_what);
}

const char* PrinterTransportException::what() const noexcept
{
    // Points into _what, so it is valid only as long as this exception lives.
    return _what.constData();
}
