// screen_sheet <output folder>: draws every common control and every screen,
// dialog and sheet built so far, offscreen, in the light and the dark theme,
// and writes one "<page>_<theme>.png" per page and theme into the folder.

#include "orders_pages.h"
#include "printer_failure_pages.h"
#include "printer_pages.h"
#include "register_pages.h"
#include "sheet_pages.h"
#include "till_pages.h"

#include "core/platform/url_opener_client.h"
#include "core/services/app_version_service.h"
#include "core/state/notifier.h"
#include "core/utils/clock.h"
#include "pos/providers/ui_scale_notifier.h"
#include "ui/fluid_modal_container.h"
#include "ui/navigator.h"

#include "engine/messenger.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Where a dialog would put a modal card: centred at the top, sized by its own
// rules once the theme has set its fonts.
void placeCards(QWidget& page)
{
    for (auto* card : page.findChildren<FluidModalContainer*>()) {
        if (qobject_cast<Navigator*>(card->parentWidget()) == nullptr) {
            const QSize size = card->sizeHint();
            card->setGeometry((card->parentWidget()->width() - size.width()) / 2, 16, size.width(), size.height());
        }
    }
}

bool render(const SheetPage& page, const AppTheme& theme, const QString& path)
{
    // As the register does: the theme is the whole application's, set before its screens are made.
    theme.applyToApplication();
    const std::unique_ptr<QWidget> widget = page.build(theme);
    // Laid out and drawn as if shown, without a window on any screen.
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->show();
    QApplication::processEvents();
    placeCards(*widget);
    // What the first turns started (a count read from the database, for one)
    // changes widgets, whose layouts then need turns of their own.
    for (int turn = 0; turn < 3; ++turn) {
        QApplication::processEvents();
    }
    return widget->grab().save(path);
}

// Every message on standard error, warnings marked so that a reader (or the
// test) can pick them out.
void writeMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    Q_UNUSED(context);
    const char* mark =
        type == QtWarningMsg ? "QWARN " : (type == QtCriticalMsg || type == QtFatalMsg ? "QCRITICAL " : "");
    std::fprintf(stderr, "%s%s\n", mark, qPrintable(message));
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
    if (arguments.size() != 2) {
        std::fputs("usage: screen_sheet <output folder>\n", stderr);
        return 2;
    }
    const QDir folder(arguments[1]);
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fputs("screen_sheet: cannot create the output folder\n", stderr);
        return 1;
    }

    // Nothing answers the platform channels: no button is pressed here.
    Messenger messenger;
    UrlOpenerClient opener(messenger);
    AppVersionService versions;
    // Held in memory: nothing the sheet taps is stored.
    UiScaleNotifier scale(nullptr, nullptr);
    const SystemClock clock;
    SheetCollaborators collaborators{opener, versions, scale, clock};
    QList<SheetPage> pages{SheetPages::controls()};
    pages += SheetPages::prompts(collaborators);
    // Before the application goes, after every page: what the sign-in pages
    // started may still be running when a page is done.
    QObject sessions;
    pages += SheetPages::signIn(sessions);
    pages += SheetPages::customers(sessions);
    pages += PrinterPages::all(sessions);
    pages += SheetPages::till(sessions);
    pages += SheetPages::printerFailure();
    pages += SheetPages::checkout(sessions, clock);
    pages += SheetPages::registerPages(sessions);
    pages += SheetPages::orders(sessions);

    const struct {
        const char* name;
        AppTheme theme;
    } themes[] = {{"light", AppTheme::light()}, {"dark", AppTheme::dark()}};
    for (const SheetPage& page : pages) {
        for (const auto& theme : themes) {
            const QString file = QStringLiteral("%1_%2.png").arg(page.name, QString::fromLatin1(theme.name));
            if (!render(page, theme.theme, folder.filePath(file))) {
                std::fprintf(stderr, "screen_sheet: cannot write %s\n", qPrintable(file));
                return 1;
            }
        }
    }
    return 0;
}
