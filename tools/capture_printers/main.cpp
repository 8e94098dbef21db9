/*
 * Reads a folder and a list of printers from the command line, opens one listening capture for
 * each printer, prints their ports and then runs the event loop that serves them. Mistakes on the
 * command line exit with 2; a folder that cannot be made or a port that cannot be opened exits
 * with 1.
 */
#include "capture_printers/printer_capture.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTextStream>

#include <exception>
#include <memory>
#include <vector>

// Network printers on 127.0.0.1 that write what they are sent to a folder, for
// running the register on a machine without printers.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("capture_printers"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Listens as network printers on 127.0.0.1 and writes each job to a folder."));
    parser.addHelpOption();
    const QCommandLineOption folderOption(QStringLiteral("folder"), QStringLiteral("Folder the jobs are written to."),
                                          QStringLiteral("folder"));
    const QCommandLineOption printerOption(QStringLiteral("printer"),
                                           QStringLiteral("A printer: its name and port (0: any free port)."),
                                           QStringLiteral("name=port"));
    parser.addOption(folderOption);
    parser.addOption(printerOption);
    // Answers --help and unknown options itself by ending the process, so the checks below see
    // only parsed options.
    parser.process(application);

    QTextStream errors(stderr);
    const QStringList printers = parser.values(printerOption);
    if (!parser.isSet(folderOption) || printers.isEmpty()) {
        errors << "capture_printers: give --folder and at least one --printer name=port" << Qt::endl;
        return 2;
    }
    const QDir folder(parser.value(folderOption));
    // The path "." stands for the folder itself; missing parents are made too, and an existing
    // folder is fine.
    if (!folder.mkpath(QStringLiteral("."))) {
        errors << "capture_printers: cannot create " << folder.path() << Qt::endl;
        return 1;
    }

    // Held by pointer because a QObject can be neither copied nor moved. Declared after the
    // application, so the captures are destroyed first.
    std::vector<std::unique_ptr<capture_printers::PrinterCapture>> captures;
    for (const QString& printer : printers) {
        const QString name = printer.section(QLatin1Char('='), 0, 0);
        bool isPort = false;
        // Takes everything after the first equals sign: "bar=9100=x" leaves "9100=x" and "bar"
        // leaves nothing, and neither converts to a number.
        const uint port = printer.section(QLatin1Char('='), 1).toUInt(&isPort);
        // The name starts the file names, so it stays a plain word.
        static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_-]+$"));
        // The range is checked before the cast below, where 65536 would wrap to 0 and mean any
        // free port.
        if (!plainName.match(name).hasMatch() || !isPort || port > 65535) {
            errors << "capture_printers: --printer takes name=port (a name of letters, digits, - and _), not "
                   << printer << Qt::endl;
            return 2;
        }
        try {
            captures.push_back(
                std::make_unique<capture_printers::PrinterCapture>(name, static_cast<quint16>(port), folder));
        } catch (const std::exception& error) {
            errors << "capture_printers: " << error.what() << Qt::endl;
            return 1;
        }
    }
    QTextStream output(stdout);
    for (const auto& capture : captures) {
        // Asks the capture for its port, so a request for 0 shows the one really taken; endl
        // flushes the line at once.
        output << capture->name() << " listening on 127.0.0.1:" << capture->port() << Qt::endl;
    }
    return QCoreApplication::exec();
}
