#pragma once

#include "e2e/day_ledger.h"
#include "e2e/qt_warning_guard.h"

#include "core/utils/json.h"
#include "support/capture_printer.h"
#include "support/hang_timeout.h"
#include "support/kestro_pos_process.h"

#include <QMainWindow>
#include <QModelIndex>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QAbstractItemView;
class QNetworkReply;
class ViewController;

namespace test {
class ScriptedConnectivityPlugin;
}

namespace e2e {

// Thrown by a Day's helpers when the register never shows what a stage waits
// for; the stage ends there and the day with it.
class StageFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One day at the counter: the development back end in its own process with
// three capture printers in place of the seed's (the cashier's receipt
// printer, the hot kitchen's, which is also the base kitchen, and the drinks
// bar's), and the register's window running App loaded from its shared
// library, as the program runs it, on fresh folders and keyring items. The
// link is scripted: the machine's own is never read. Stages drive the window
// through the helpers below, which find widgets by object name, wait for them
// as a cashier would, and throw StageFailure when they never come.
// Where a second run of the program picks the day up: the folders the first
// run kept its data in, and the back end it still talks to.
struct DayAfterRestart {
    QString folder;
    QString apiBaseUrl;
};

class Day {
public:
    Day();
    // The program started again on a day an earlier run left: its folders and
    // keyring items as they are, its back end still running elsewhere.
    explicit Day(const DayAfterRestart& restart);
    ~Day();
    Day(const Day&) = delete;
    Day& operator=(const Day&) = delete;

    // Only the first run owns the back end; throws StageFailure otherwise.
    test::DevBackendProcess& backend();
    // The back end's `count` last answered requests; none where another run owns it.
    QStringList lastRequests(qsizetype count);
    // Where the day goes on after a restart.
    DayAfterRestart restartPoint() const;
    // Ends the program as a cashier quits it, its folders left for the next run.
    void closeProgram();
    test::CapturePrinter& cashierPrinter();
    test::CapturePrinter& kitchenPrinter();
    test::CapturePrinter& barPrinter();
    // The link the platform reports: an ethernet cable, or none.
    void setLinkUp(bool isUp);
    DayLedger& ledger();
    QtWarningGuard& warnings();
    QWidget& window();

    // Runs the event loop until `isDone` holds; throws naming `what` once
    // `ceiling` has passed (by default, only when it never holds).
    void waitUntil(const std::function<bool()>& isDone, const QString& what,
                   std::chrono::milliseconds ceiling = test::hangTimeout);
    // The visible widget of that name (the newest, where several are), or null.
    QWidget* find(const QString& name) const;
    QWidget* waitFor(const QString& name, std::chrono::milliseconds ceiling = test::hangTimeout);
    void waitUntilGone(const QString& name, std::chrono::milliseconds ceiling = test::hangTimeout);
    // A label's or a button's text, once the widget shows.
    QString textOf(const QString& name);

    // Clicks the widget once it shows and takes taps.
    void tap(const QString& name);
    // Clicks the widget called `name` inside the one called `holder` (a row
    // of a list) once it shows and takes taps.
    void tapIn(const QString& holder, const QString& name);
    // Clicks `widget` at `point` (its middle when none) once nothing covers it
    // there: a screen sliding in or out takes the taps meant for the one below.
    void tapWidget(QWidget* widget, std::optional<QPoint> point = std::nullopt);
    // Replaces what the field holds with `text`, typed key by key.
    void type(const QString& field, const QString& text);
    // Types `text` on the keyboard while `name` has the keys (a PIN pad).
    void typeKeys(const QString& name, const QString& text);
    // Clicks the catalogue tile of the menu item called `itemName`.
    void tapTile(const QString& itemName);
    // The stock the tile of `itemName` shows now ("2 left", "OUT OF STOCK");
    // empty for an item whose stock is not counted, or no tile.
    QString tileStock(const QString& itemName);

    // The next job `printer` finishes, waiting for it.
    QByteArray nextPrintout(test::CapturePrinter& printer);
    // The "data" of the back end's answer to GET `path` (under the API prefix).
    Json backendGet(const QString& path);
    // The "data" of its answer to POST `path` with `body`, sent as the
    // terminal `terminalId` of the seed's branch sends it.
    Json backendPost(const QString& path, const Json& body, int terminalId);

    // The window as it looks now, written to `fileName` in the run's picture folder.
    void screenshot(const QString& fileName);

private:
    void _startProgram();
    // Clicks what `lookUp` finds once it takes taps, looked up afresh on
    // every turn: a list may build its rows anew while the cashier reaches.
    void _tapWhenReady(const std::function<QWidget*()>& lookUp, const QString& what);
    // The "data" of the back end's answer `sent` (`what` asked it), once it came.
    Json _dataOf(QNetworkReply* sent, const QString& what);
    QAbstractItemView& _tiles();
    // The tile of `itemName` the catalogue shows now; invalid when none.
    QModelIndex _tileOf(const QString& itemName);

    QtWarningGuard _warnings;
    test::ProgramFolder _folder;
    test::CapturePrinter _cashierPrinter;
    test::CapturePrinter _kitchenPrinter;
    test::CapturePrinter _barPrinter;
    std::unique_ptr<test::DevBackendProcess> _backend;
    QString _apiBaseUrl;
    DayLedger _ledger;
    std::unique_ptr<test::ScriptedConnectivityPlugin> _link;
    std::unique_ptr<QMainWindow> _window;
};

} // namespace e2e
