#include "dev_backend/backend_server.h"
#include "dev_backend/console_control.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QTextStream>

#include <exception>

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
    parser.addOption(hostOption);
    parser.addOption(portOption);
    parser.process(application);

    QTextStream errors(stderr);
    bool isPortNumber = false;
    const uint port = parser.value(portOption).toUInt(&isPortNumber);
    if (!isPortNumber || port > 65535) {
        errors << "dev_backend: --port takes a number from 0 to 65535" << Qt::endl;
        return 2;
    }

    dev_backend::BackendServer server;
    server.setPrintsRequests(true);
    try {
        server.listenOnLoopback(QHostAddress(parser.value(hostOption)), static_cast<quint16>(port));
    } catch (const std::exception& error) {
        errors << "dev_backend: " << error.what() << Qt::endl;
        return 1;
    }
    QTextStream(stdout) << server.apiBaseUrl() << Qt::endl;
    const dev_backend::ConsoleControl console(server);
    return QCoreApplication::exec();
}
