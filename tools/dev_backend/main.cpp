/*
 * Starts a local server for the register's API and runs it until the event loop ends. Options are
 * read and checked first, then the server is set up, told where its books are kept and made to
 * listen, and then its address is printed and console commands are taken. Bad option values end
 * the run with code 2, a failure to open the books or to listen with code 1.
 */
#include "dev_backend/backend_server.h"
#include "dev_backend/console_control.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QTextStream>

#include <exception>
#include <optional>
#include <utility>

namespace {

// "9101=40123": a seed printer's port and the port it moves to.
std::optional<std::pair<quint16, quint16>> portPair(const QString& text)
{
    // "9101" splits into one part and "1=2=3" into three, and both are refused.
    const QStringList parts = text.split(QLatin1Char('='));
    if (parts.size() != 2) {
        return std::nullopt;
    }
    bool isFromNumber = false;
    bool isToNumber = false;
    const uint from = parts[0].toUInt(&isFromNumber);
    const uint to = parts[1].toUInt(&isToNumber);
    // The range is checked before the casts below: 99999 cut down to 16 bits would turn silently
    // into port 34463.
    if (!isFromNumber || !isToNumber || from == 0 || to == 0 || from > 65535 || to > 65535) {
        return std::nullopt;
    }
    return std::pair(static_cast<quint16>(from), static_cast<quint16>(to));
}

} // namespace

// The development back end: the register's API on loopback with seed data.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dev_backend"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Serves the register's API on loopback with seed data."));
    parser.addHelpOption();
    const QCommandLineOption hostOption(QStringLiteral("host"),
                                        QStringLiteral("Loopback address to listen on (127.0.0.0/8)."),
                                        QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on."),
                                        QStringLiteral("port"), QStringLiteral("8787"));
    const QCommandLineOption printerPortOption(
        QStringLiteral("printer-port"),
        QStringLiteral("Moves the seed's printers on <seed port> to <port> on the same loopback address (repeatable)."),
        QStringLiteral("seed port>=<port"));
    const QCommandLineOption stateOption(
        QStringLiteral("state"),
        QStringLiteral("Keeps the books in <file> across runs: read at start, written after every change."),
        QStringLiteral("file"));
    parser.addOption(hostOption);
    parser.addOption(portOption);
    parser.addOption(printerPortOption);
    parser.addOption(stateOption);
    // Prints the help or an option error and leaves the process itself, so the values read below
    // come from a well-formed command line.
    parser.process(application);

    QTextStream errors(stderr);
    bool isPortNumber = false;
    const uint port = parser.value(portOption).toUInt(&isPortNumber);
    // Port 0 passes here, unlike in a printer move.
    if (!isPortNumber || port > 65535) {
        errors << "dev_backend: --port takes a number from 0 to 65535" << Qt::endl;
        return 2;
    }

    dev_backend::BackendServer server;
    server.setPrintsRequests(true);
    for (const QString& move : parser.values(printerPortOption)) {
        const std::optional<std::pair<quint16, quint16>> ports = portPair(move);
        if (!ports) {
            errors << "dev_backend: --printer-port takes <seed port>=<port>, each from 1 to 65535" << Qt::endl;
            return 2;
        }
        server.moveSeedPrinter(ports->first, ports->second);
    }
    // Both calls report failure by throwing, so one handler turns either into a line on standard
    // error.
    try {
        if (parser.isSet(stateOption)) {
            server.keepBooksIn(parser.value(stateOption));
        }
        server.listenOnLoopback(QHostAddress(parser.value(hostOption)), static_cast<quint16>(port));
    } catch (const std::exception& error) {
        errors << "dev_backend: " << error.what() << Qt::endl;
        return 1;
    }
    // Comes after listening succeeded, and endl flushes it, so a process reading the pipe gets the
    // address at once.
    QTextStream(stdout) << server.apiBaseUrl() << Qt::endl;
    // Keeps a reference to the server, so it is declared after it and destroyed before it.
    const dev_backend::ConsoleControl console(server);
    return QCoreApplication::exec();
}
