// screen_sheet <output folder>: draws every common control and every screen,
// dialog and sheet offscreen, in the light and the dark theme and for each
// counter window, and writes one PNG per picture into the folder.

#include "sheet_catalogue.h"
#include "sheet_picture.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>

namespace {

constexpr const char* usage = "usage: screen_sheet <output folder>\n"
                              "\n"
                              "Draws every common control, screen, dialog and sheet of the register offscreen,\n"
                              "in the light and the dark theme, and writes one PNG per picture into the folder\n"
                              "(created when missing): <page>_<theme>_<width>x<height>.png for each counter\n"
                              "window (1280x800, 1024x768), <page>_<theme>.png for a page drawn at a size of\n"
                              "its own. Qt's warnings go to standard error, marked QWARN.\n";

// Every message on standard error, warnings marked so that a reader (or the
// test) can pick them out.
void writeMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    Q_UNUSED(context);
    const char* mark =
        type == QtWarningMsg ? "QWARN " : (type == QtCriticalMsg || type == QtFatalMsg ? "QCRITICAL " : "");
    std::fprintf(stderr, "%s%s\n", mark, qPrintable(message));
}

// The output folder, or none when the arguments ask for the usage or make no sense.
std::optional<QString> outputFolder(const QStringList& arguments)
{
    if (arguments.size() != 2 || arguments[1].startsWith(QLatin1Char('-'))) {
        return std::nullopt;
    }
    return arguments[1];
}

bool asksForHelp(const QStringList& arguments)
{
    return arguments.size() == 2 && (arguments[1] == QLatin1String("--help") || arguments[1] == QLatin1String("-h"));
}

} // namespace

int main(int argc, char** argv)
{
    qInstallMessageHandler(&writeMessage);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The sign-in pages keep a database and preferences: in a folder of the
    // sheet's own, never the user's.
    const QTemporaryDir dataFolder;
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        qputenv(variable, dataFolder.path().toUtf8());
    }
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (asksForHelp(arguments)) {
        std::fputs(usage, stdout);
        return 0;
    }
    const std::optional<QString> output = outputFolder(arguments);
    if (!output.has_value()) {
        std::fputs(usage, stderr);
        return 2;
    }
    const QDir folder(*output);
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fputs("screen_sheet: cannot create the output folder\n", stderr);
        return 1;
    }

    const SheetCatalogue catalogue;
    for (const SheetPage& page : catalogue.pages()) {
        for (const SheetPicture& picture : picturesOf(page)) {
            const QString file = picture.name() + QStringLiteral(".png");
            if (!picture.show()->grab().save(folder.filePath(file))) {
                std::fprintf(stderr, "screen_sheet: cannot write %s\n", qPrintable(file));
                return 1;
            }
        }
    }
    // A page's end answers what it left open (a sheet or a dialog closes with
    // none) from the event loop: the last page's answers run here, while the
    // sessions they return to still exist.
    QApplication::sendPostedEvents();
    return 0;
}
