/*
 * Runs the register's App inside the test process and plays the cashier on its window, while the
 * development back end runs in a process of its own. Construction sets the folders and program
 * names, starts the back end on a first run only, and then starts the program; a run after a
 * restart gets the folder and the back end's address instead. Helpers look widgets up by object
 * name, wait through Day::waitUntil and send mouse and key events, so a screen that never comes
 * ends in a StageFailure. Direct questions to the back end wait the same way.
 */
#include "e2e/day.h"

#include "host/build_info.h"
#include "host/register_generated_plugins.h"

#include "core/controls/kestro_async_button.h"
#include "core/controls/kestro_badge.h"
#include "engine/plugin_registrar.h"
#include "engine/view_controller.h"
#include "pos/providers/scripted_connectivity_plugin.h"
#include "support/await.h"
#include "support/next_turn.h"
#include "support/wait_until.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace e2e {

namespace {

const QStringList wiredLink{QStringLiteral("ethernet")};
const QStringList noLink{QStringLiteral("none")};

// The seed's printers listen on these loopback ports; the capture printers
// take their place.
constexpr quint16 seedCashierPort = 9101;
constexpr quint16 seedKitchenPort = 9102;
constexpr quint16 seedBarPort = 9103;

// Pairs a seed port with the port its capture printer really listens on: a printer on 40001
// standing in for the cashier's gives "9101=40001".
QString portMove(quint16 seedPort, const test::CapturePrinter& printer)
{
    return QStringLiteral("%1=%2").arg(seedPort).arg(printer.port());
}

// This process plays the program: its names pick the folders App uses, its
// version is the one App checks against the back end's.
void actAsTheProgram(const test::ProgramFolder& folder)
{
    const QProcessEnvironment environment = folder.environment();
    // App runs in this process, so the folders must be set in this process's own environment, and
    // before App starts.
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
        qputenv(variable, environment.value(QString::fromLatin1(variable)).toUtf8());
    }
    const BuildInfo build = BuildInfo::current();
    QApplication::setOrganizationName(QStringLiteral("Kestro"));
    QApplication::setApplicationName(QStringLiteral("kestro_pos"));
    QApplication::setApplicationDisplayName(build.appName);
    QApplication::setApplicationVersion(build.version);
}

// A cashier acts only on what the screen shows: the pending frame is drawn,
// and what the screen does once drawn runs, before the tap or the keys.
void drawFrame(QWidget& widget)
{
    // repaint() draws at once, where update() would only queue the drawing; the posted events run
    // after it, so that work the drawing itself posted is included.
    widget.window()->repaint();
    test::runPostedEvents();
}

// App's classes are App's own copies, which qobject_cast to this program's
// copies does not recognise: its controls are known by their class names
// instead (both copies are built from the same source).
bool isA(const QWidget& widget, const char* className)
{
    // The name is that of the widget's most derived class with a meta-object, so a subclass that
    // declares its own does not match.
    return qstrcmp(widget.metaObject()->className(), className) == 0;
}

// Enabled, and no spinner on it: an async button busy with its own work, or
// its screen's, drops taps.
bool takesTaps(const QWidget& widget)
{
    // The name check has to come before the cast: static_cast checks nothing at run time.
    return widget.isEnabled()
        && !(isA(widget, "KestroAsyncButton") && static_cast<const KestroAsyncButton&>(widget).isBusy());
}

// Shown, ready, and what a tap at `at` would land on.
bool takesTapAt(QWidget& target, QPoint at)
{
    if (!target.isVisible() || !takesTaps(target)) {
        return false;
    }
    QWidget* top = target.window();
    // childAt() answers with the deepest child at that point of the window, so a label inside a
    // button still counts as the button, while an overlay lying on top makes the answer false.
    // Where no child lies there it gives null, which is false too.
    QWidget* hit = top->childAt(target.mapTo(top, at));
    return hit == &target || target.isAncestorOf(hit);
}

// As a cashier scrolls to what is below the fold, and looks at it drawn.
void bringIntoView(QWidget& widget)
{
    // Goes on past the first scroll area found: where one lies inside another, each has to scroll
    // before the widget can be seen.
    for (QWidget* outer = widget.parentWidget(); outer != nullptr; outer = outer->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(outer)) {
            scroll->ensureWidgetVisible(&widget);
        }
    }
    drawFrame(widget);
}

QString textOfWidget(const QWidget* widget)
{
    // App's own badge is told by its class name; the casts below work on App's widgets too because
    // those classes are Qt's, shared by both.
    if (isA(*widget, "KestroBadge")) {
        return static_cast<const KestroBadge*>(widget)->text();
    }
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->text();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return button->text();
    }
    if (const auto* field = qobject_cast<const QLineEdit*>(widget)) {
        return field->text();
    }
    // Other kinds of widget read as empty, which a caller cannot tell from a label without text.
    return {};
}

} // namespace

// The steps depend on each other: the capture printers, members built before this body, already
// have the ports the back end is given, and the back end must be up before its address can be
// written to the preferences the program starts with.
Day::Day()
{
    actAsTheProgram(_folder);
    _backend = std::make_unique<test::DevBackendProcess>(
        QStringLiteral(DEV_BACKEND_PATH),
        QStringList{QStringLiteral("--printer-port"), portMove(seedCashierPort, _cashierPrinter),
                    QStringLiteral("--printer-port"), portMove(seedKitchenPort, _kitchenPrinter),
                    QStringLiteral("--printer-port"), portMove(seedBarPort, _barPrinter)});
    _apiBaseUrl = _backend->apiBaseUrl();
    _folder.setPreferences(Json{{"pos_server_url", _apiBaseUrl.toStdString()}});
    _startProgram();
}

// _backend stays null here, which is how backend() and lastRequests() know a later run. No
// preferences are written: the first run left the address in the folder.
Day::Day(const DayAfterRestart& restart)
    : _folder(restart.folder)
    , _apiBaseUrl(restart.apiBaseUrl)
{
    actAsTheProgram(_folder);
    _startProgram();
}

void Day::_startProgram()
{
    _window = std::make_unique<QMainWindow>();
    _window->setWindowTitle(QStringLiteral("Kestro POS"));
    _window->resize(1280, 800);
    auto* engine = new ViewController;
    // The window takes ownership of the engine here, so resetting _window also ends the engine.
    _window->setCentralWidget(engine);
    // The program's plug-ins, but for connectivity, which the day scripts.
    const QString connectivity = QStringLiteral("ConnectivityPlugin");
    RegisterGeneratedPlugins(*engine, {connectivity});
    // Takes the place of the plug-in left out above, on the same registrar name, and starts with
    // the cable in: each run begins with the link up.
    _link = std::make_unique<test::ScriptedConnectivityPlugin>(engine->registrarForPlugin(connectivity)->messenger(),
                                                               wiredLink);
    bool isStarted = false;
    // Connected before show(), so that a start signalled while the window is being shown is not
    // missed.
    QObject::connect(engine, &ViewController::appStarted, engine, [&isStarted] { isStarted = true; });
    _window->show();
    waitUntil([&isStarted] { return isStarted; }, QStringLiteral("App to start in the engine's view"));
}

Day::~Day()
{
    // The window and its engine end before the scripted link. The other members go only after this
    // body, so the printers, the back end and the warning guard outlast the program.
    _window.reset();
    _link.reset();
}

test::DevBackendProcess& Day::backend()
{
    if (_backend == nullptr) {
        throw StageFailure("the back end runs in the first run of the day, not in this one");
    }
    return *_backend;
}

QStringList Day::lastRequests(qsizetype count)
{
    if (_backend == nullptr) {
        return {};
    }
    const QStringList requests = _backend->requests();
    // With 10 requests and a count of 3 this starts at 7 and gives the last three; with only 2
    // requests the start is held at 0 and both come back.
    return requests.mid(std::max<qsizetype>(0, requests.size() - count));
}

DayAfterRestart Day::restartPoint() const
{
    return {_folder.path(), _apiBaseUrl};
}

void Day::closeProgram()
{
    // From here on window() throws and screenshot() does nothing. The order is the destructor's,
    // which then finds both pointers already null.
    _window.reset();
    _link.reset();
    // What the program's end left to delete goes before the next run starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

test::CapturePrinter& Day::cashierPrinter()
{
    return _cashierPrinter;
}

test::CapturePrinter& Day::kitchenPrinter()
{
    return _kitchenPrinter;
}

test::CapturePrinter& Day::barPrinter()
{
    return _barPrinter;
}

void Day::setLinkUp(bool isUp)
{
    // Needs a running program: closeProgram() lets go of the link.
    _link->setLinkTypes(isUp ? wiredLink : noLink);
}

DayLedger& Day::ledger()
{
    return _ledger;
}

QtWarningGuard& Day::warnings()
{
    return _warnings;
}

QWidget& Day::window()
{
    if (_window == nullptr) {
        throw StageFailure("the program was closed");
    }
    return *_window;
}

void Day::waitUntil(const std::function<bool()>& isDone, const QString& what, std::chrono::milliseconds ceiling)
{
    // Screens change inside a route as well as by routes: looked at on every
    // short turn until it holds.
    QTimer turn;
    // The condition runs again and again, so it should be cheap; callers also use it to keep the
    // latest widget found in a captured variable.
    turn.start(10);
    if (!test::waitUntil(&turn, &QTimer::timeout, isDone, ceiling)) {
        throw StageFailure("waited " + std::to_string(ceiling.count()) + " ms for " + what.toStdString());
    }
}

QWidget* Day::find(const QString& name) const
{
    QWidget* found = nullptr;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* top : windows) {
        if (!top->isVisible()) {
            continue;
        }
        // findChildren() leaves out the object it is called on, so a window's own name is compared
        // separately.
        if (top->objectName() == name) {
            found = top;
        }
        const QList<QWidget*> named = top->findChildren<QWidget*>(name);
        for (QWidget* widget : named) {
            if (widget->isVisible()) {
                // No early return: a later match replaces an earlier one, so among siblings of the
                // same name the last child wins. Hidden widgets, such as a screen kept but not
                // shown, are passed over.
                found = widget;
            }
        }
    }
    return found;
}

QWidget* Day::waitFor(const QString& name, std::chrono::milliseconds ceiling)
{
    QWidget* widget = nullptr;
    // The pointer is the one from the last look. Use it before events run again, since the screen
    // may delete the widget then.
    waitUntil([this, &name, &widget] { return (widget = find(name)) != nullptr; }, name, ceiling);
    return widget;
}

void Day::waitUntilGone(const QString& name, std::chrono::milliseconds ceiling)
{
    // A hidden widget counts as gone, and so does one that never showed: wait for it first where
    // its coming matters.
    waitUntil([this, &name] { return find(name) == nullptr; }, name + QStringLiteral(" to go"), ceiling);
}

QString Day::textOf(const QString& name)
{
    return textOfWidget(waitFor(name));
}

void Day::tap(const QString& name)
{
    _tapWhenReady([this, &name] { return find(name); }, name);
}

void Day::tapIn(const QString& holder, const QString& name)
{
    _tapWhenReady(
        [this, &holder, &name]() -> QWidget* {
            // Only the holder is checked for being visible here; the widget inside it is checked
            // by takesTapAt() before the click.
            QWidget* found = find(holder);
            return found != nullptr ? found->findChild<QWidget*>(name) : nullptr;
        },
        QStringLiteral("%1 in %2").arg(name, holder));
}

void Day::_tapWhenReady(const std::function<QWidget*()>& lookUp, const QString& what)
{
    QWidget* widget = nullptr;
    // This first find serves only to scroll the widget into view. Drawing it runs events that may
    // replace it, so the pointer is not kept for the click.
    waitUntil([&lookUp, &widget] { return (widget = lookUp()) != nullptr; }, what);
    bringIntoView(*widget);
    // A screen may build the widget anew while the cashier reaches for it
    // (a list refreshed): the one found then is the one tapped.
    waitUntil(
        [&lookUp, &widget] {
            widget = lookUp();
            return widget != nullptr && takesTapAt(*widget, widget->rect().center());
        },
        QStringLiteral("%1 to be uncovered and ready").arg(what));
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

void Day::tapWidget(QWidget* widget, std::optional<QPoint> point)
{
    // Becomes null if the screen deletes the widget during the wait. There is no name to look it
    // up again by, so the wait then runs to its ceiling and throws.
    const QPointer<QWidget> target(widget);
    // The point is in the widget's own coordinates, so scrolling the areas around it does not
    // shift it.
    const QPoint at = point.value_or(widget->rect().center());
    bringIntoView(*widget);
    waitUntil([&target, at] { return !target.isNull() && takesTapAt(*target, at); },
              QStringLiteral("%1 to be uncovered and ready").arg(widget->objectName()));
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
}

void Day::type(const QString& field, const QString& text)
{
    QWidget* widget = waitFor(field);
    auto* input = qobject_cast<QLineEdit*>(widget);
    if (input == nullptr) {
        // The name may belong to a control built around a line edit; the first one inside it then
        // takes the text.
        input = widget->findChild<QLineEdit*>();
    }
    if (input == nullptr) {
        throw StageFailure(field.toStdString() + " has no text to type into");
    }
    drawFrame(*input);
    input->setFocus();
    // The old text is selected and deleted by a key press, so the field sees the edit as typing.
    // An empty `text` simply leaves it empty.
    input->selectAll();
    QTest::keyClick(input, Qt::Key_Backspace);
    QTest::keyClicks(input, text);
}

void Day::typeKeys(const QString& name, const QString& text)
{
    // Unlike type(), this clears nothing and moves no focus: the keys are added to whatever was
    // entered before.
    QTest::keyClicks(waitFor(name), text);
}

QAbstractItemView& Day::_tiles()
{
    auto* tiles = qobject_cast<QAbstractItemView*>(waitFor(QStringLiteral("catalogTiles")));
    if (tiles == nullptr) {
        throw StageFailure("the catalogue tiles are no item view");
    }
    return *tiles;
}

QModelIndex Day::_tileOf(const QString& itemName)
{
    const QAbstractItemModel* model = _tiles().model();
    // A view may have no model yet, which counts as no tile. The name must match the shown text
    // exactly, and the first row that does is taken.
    for (int row = 0; model != nullptr && row < model->rowCount(); ++row) {
        if (model->index(row, 0).data().toString() == itemName) {
            return model->index(row, 0);
        }
    }
    return {};
}

void Day::tapTile(const QString& itemName)
{
    QModelIndex tile;
    waitUntil(
        [this, &itemName, &tile] {
            tile = _tileOf(itemName);
            return tile.isValid();
        },
        QStringLiteral("a tile for ") + itemName);
    QAbstractItemView& tiles = _tiles();
    // Scrolling comes before visualRect(), whose result is in viewport coordinates and changes
    // with the scroll position.
    tiles.scrollTo(tile);
    // An item view gets its mouse events on its viewport, and a tile is an index in the model, not
    // a widget that could be tapped by name.
    tapWidget(tiles.viewport(), tiles.visualRect(tile).center());
}

QString Day::tileStock(const QString& itemName)
{
    // Does not wait for the tile: an invalid index has no data, which turns into an empty string.
    return _tileOf(itemName).data(Qt::AccessibleDescriptionRole).toString();
}

QByteArray Day::nextPrintout(test::CapturePrinter& printer)
{
    return test::await(printer.nextJob());
}

Json Day::backendGet(const QString& path)
{
    // Can be local because _dataOf() returns only once the answer is in and read.
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(_apiBaseUrl + path));
    request.setRawHeader("Accept", "application/json");
    return _dataOf(network.get(request), QStringLiteral("GET ") + path);
}

Json Day::backendPost(const QString& path, const Json& body, int terminalId)
{
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(_apiBaseUrl + path));
    request.setRawHeader("Accept", "application/json");
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("X-Terminal-Id", QByteArray::number(terminalId));
    return _dataOf(network.post(request, QByteArray::fromStdString(body.dump())), QStringLiteral("POST ") + path);
}

Json Day::_dataOf(QNetworkReply* sent, const QString& what)
{
    // The reply is a child of the caller's network manager. Deleting it here, also when the wait
    // throws, takes it off its parent, so it is not deleted twice.
    std::unique_ptr<QNetworkReply> reply(sent);
    waitUntil([sent] { return sent->isFinished(); }, QStringLiteral("the back end to answer ") + what);
    const QByteArray body = reply->readAll();
    // With exceptions off, a body that is not JSON parses to a discarded value, which is no
    // object. An HTML error page or an empty body therefore ends in the same StageFailure, quoting
    // at most 300 bytes.
    const Json answer = Json::parse(body.cbegin(), body.cend(), nullptr, false);
    if (!answer.is_object() || !answer.contains("data")) {
        throw StageFailure(what.toStdString() + " answered " + body.left(300).toStdString());
    }
    return answer.at("data");
}

void Day::screenshot(const QString& fileName)
{
    if (_window == nullptr) {
        return; // the program was closed: the next run takes the picture
    }
    const QDir folder(QStringLiteral(E2E_SCREENS_DIR));
    folder.mkpath(QStringLiteral("."));
    // Layouts catch up with the last taps before the picture.
    test::runPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Draws only the main window and its children; a dialog that is a window of its own is not in
    // the picture.
    _window->grab().save(folder.filePath(fileName));
}

} // namespace e2e
