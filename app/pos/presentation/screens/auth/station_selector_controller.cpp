/*
 * Loads the locations and terminals a station can be switched to, and turns them into ready-made
 * texts and flags for the sheet. One StationSelectorState drives it all: loadLocations and
 * switchTo set it to loading, wait, and end in a list, an error or a finished switch. The card
 * methods compute their views afresh from that state and the stored configuration, so they hold no
 * copies that could go stale. Terminal indexes count the offered terminals of the selected
 * location, in the cards as in switchTo.
 */
#include "pos/presentation/screens/auth/station_selector_controller.h"

#include "core/api/api_exception.h"
#include "core/config/terminal_config_service.h"
#include "core/utils/detached_task.h"
#include "engine/while_alive.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/station_coordinator.h"

#include <QDebug>

#include <exception>

namespace {

const QString source = QStringLiteral("StationSelectorSheet");

// What the sheet says about a failure: an API failure's own message, else the
// failure's text without its first "Exception: ", else `fallback`.
QString errorTextOf(const std::exception_ptr& failure, const QString& fallback)
{
    QString text;
    try {
        // Rethrowing is the way to get at the type inside an exception_ptr. Handlers are tried in
        // order, so the one for ApiException stands before the general one.
        std::rethrow_exception(failure);
    } catch (const ApiException& error) {
        text = error.message();
    } catch (const std::exception& error) {
        text = QString::fromUtf8(error.what());
        const qsizetype prefix = text.indexOf(QStringLiteral("Exception: "));
        if (prefix >= 0) {
            text.remove(prefix, QStringLiteral("Exception: ").size());
        }
    }
    return text.isEmpty() ? fallback : text;
}

// The terminals the back end really offers at `location`: the made-up
// stand-in for a location without any is none of them.
QList<AvailableTerminal> offeredTerminals(const AvailableLocation& location)
{
    QList<AvailableTerminal> terminals = location.terminals;
    terminals.removeAll(AvailableTerminal::fallback());
    return terminals;
}

void logFailure(const QString& what, const std::exception_ptr& failure)
{
    // The three-argument form of arg fills the markers in one pass, so a percent sign in an error
    // text is not taken for another marker. With an empty fallback, a failure without text is
    // logged with nothing after the colon.
    qDebug().noquote() << QStringLiteral("[%1] %2: %3").arg(source, what, errorTextOf(failure, QString()));
}

} // namespace

StationSelectorController::StationSelectorController(AuthNotifier& auth, StationCoordinator& stations,
                                                     const TerminalConfigService& config, QObject* parent)
    : Notifier<StationSelectorState>(StationSelectorState{}, parent)
    , _auth(auth)
    , _stations(stations)
    , _config(config)
{
    // The header and the current marks follow the stored station.
    connect(&_config, &TerminalConfigService::changed, this, [this] { emit changed(); });
    runDetached(loadLocations(), source);
}

QString StationSelectorController::currentLine() const
{
    return QStringLiteral("Current: %1 • %2").arg(_config.activeLocationName(), _config.activeTerminalName());
}

QList<LocationCardView> StationSelectorController::locationCards() const
{
    QList<LocationCardView> cards;
    for (int index = 0; index < state().locations.size(); ++index) {
        const AvailableLocation& location = state().locations.at(index);
        const qsizetype count = offeredTerminals(location).size();
        // With id 7, one terminal gives "Location ID #7 • 1 register", while none gives "0
        // registers" and three give "3 registers". Selected means picked in the sheet, active
        // means stored as this terminal's location; the two can fall on different cards.
        cards.append(LocationCardView{location.name,
                                      QStringLiteral("Location ID #%1 • %2 register%3")
                                          .arg(location.id)
                                          .arg(count)
                                          .arg(count == 1 ? QString() : QStringLiteral("s")),
                                      state().selectedLocation == index, location.id == _config.locationId()});
    }
    return cards;
}

std::optional<QString> StationSelectorController::terminalHeading() const
{
    const std::optional<AvailableLocation> location = _selected();
    if (!location) {
        return std::nullopt;
    }
    return QStringLiteral("SELECT REGISTER TERMINAL FOR ") + location->name.toUpper();
}

QList<TerminalCardView> StationSelectorController::terminalCards() const
{
    QList<TerminalCardView> cards;
    const std::optional<AvailableLocation> location = _selected();
    if (!location) {
        return cards;
    }
    const bool isActiveLocation = location->id == _config.locationId();
    for (const AvailableTerminal& terminal : offeredTerminals(*location)) {
        // The name alone does not decide which terminal is current: two locations may both have a
        // "Register 1", so the location must be the stored one as well.
        cards.append(TerminalCardView{terminal.name,
                                      terminal.isDefault ? QStringLiteral("Primary Default Terminal")
                                                         : QStringLiteral("Station #%1").arg(terminal.id),
                                      isActiveLocation && terminal.name == _config.activeTerminalName()});
    }
    return cards;
}

std::optional<QString> StationSelectorController::terminalNotice() const
{
    const std::optional<AvailableLocation> location = _selected();
    // Complements terminalCards: there is a notice exactly when a location is selected and has no
    // cards to show.
    if (!location || !offeredTerminals(*location).isEmpty()) {
        return std::nullopt;
    }
    return QStringLiteral("No register terminals are set up at %1. Ask a manager to add one, then retry.")
        .arg(location->name);
}

QCoro::Task<> StationSelectorController::loadLocations()
{
    // Back to the defaults: loading, with no error, locations or selection. Until the load ends,
    // selectLocation and switchTo turn calls away.
    setState(StationSelectorState{});
    const qint64 storedLocationId = _config.locationId();
    AuthNotifier& auth = _auth;
    std::exception_ptr failure;
    QList<AvailableLocation> locations;
    try {
        locations = co_await whileAlive(this, auth.getAvailableLocations());
    } catch (const OwnerGone&) {
        // Must get past the catch-all below. Stored as an ordinary failure, it would lead on to
        // _fail, which writes to a controller that is gone.
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        logFailure(QStringLiteral("Failed to load branch stations"), failure);
        _fail(errorTextOf(failure, QStringLiteral("Failed to load branch stations. Tap to retry.")));
        co_return;
    }
    if (locations.isEmpty()) {
        _fail(noLocationsText);
        co_return;
    }
    StationSelectorState loaded;
    loaded.isLoading = false;
    // The first location is preselected unless the stored one is found. With ids 4, 7, 9 and 7
    // stored, index 1 is chosen; with 5 stored, it stays 0.
    loaded.selectedLocation = 0;
    for (int index = 0; index < locations.size(); ++index) {
        if (locations.at(index).id == storedLocationId) {
            loaded.selectedLocation = index;
            break;
        }
    }
    loaded.locations = std::move(locations);
    setState(std::move(loaded));
}

void StationSelectorController::selectLocation(int index)
{
    if (state().isLoading || index < 0 || index >= state().locations.size()) {
        return;
    }
    StationSelectorState next = state();
    next.selectedLocation = index;
    setState(std::move(next));
}

QCoro::Task<bool> StationSelectorController::switchTo(int terminalIndex)
{
    const std::optional<AvailableLocation> location = _selected();
    const QList<AvailableTerminal> terminals = location ? offeredTerminals(*location) : QList<AvailableTerminal>();
    // The loading test also rejects a second tap while a switch is running. With two terminals,
    // indexes 0 and 1 pass and 2 returns false.
    if (state().isLoading || terminalIndex < 0 || terminalIndex >= terminals.size()) {
        co_return false;
    }
    StationSelectorState switching = state();
    switching.isLoading = true;
    switching.errorText.reset();
    setState(std::move(switching));
    StationCoordinator& stations = _stations;
    // The choice was copied out before the state changed, so the switch does not depend on what
    // the state holds during the wait.
    AvailableLocation chosenLocation = *location;
    AvailableTerminal chosenTerminal = terminals.at(terminalIndex);
    std::exception_ptr failure;
    try {
        co_await whileAlive(this,
                            stations.switchStationAndRefresh(std::move(chosenLocation), std::move(chosenTerminal)));
    } catch (const OwnerGone&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        // The state is left loading on success, so the lists do not come back while the sheet is
        // closing.
        co_return true;
    }
    logFailure(QStringLiteral("Failed to switch station"), failure);
    _fail(errorTextOf(failure, QStringLiteral("Failed to switch station. Please retry.")));
    co_return false;
}

std::optional<AvailableLocation> StationSelectorController::_selected() const
{
    if (!state().selectedLocation) {
        return std::nullopt;
    }
    // QList::value returns a default-built location for an index out of range, but loadLocations
    // and selectLocation store only valid ones.
    return state().locations.value(*state().selectedLocation);
}

void StationSelectorController::_fail(const QString& errorText)
{
    // Starts from the current state, so after a failed switch the locations and the selection are
    // kept. After a failed load they are empty, because loadLocations cleared them first.
    StationSelectorState failed = state();
    failed.isLoading = false;
    failed.errorText = errorText;
    setState(std::move(failed));
}
