/*
 * Turns the printer topology's state into what the roles tab shows, and passes each choice back to
 * the topology notifier. No setter changes this controller's own state: the notifier's change
 * signal makes it recompute everything through `stateFor`. The cashier, base kitchen and station
 * choices all come from `choiceFor`, so they offer the same options.
 */
#include "pos/presentation/screens/printers/role_assignment_controller.h"

#include "core/utils/detached_task.h"
#include "pos/providers/printer_topology_notifier.h"
#include "pos/services/printer/models/printer_number.h"

#include <QPointer>
#include <QSet>

#include <algorithm>

static PrinterOption optionFor(const DiscoveredPrinter& printer, qint64 number)
{
    const bool isUsb = printer.transport == PrinterTransportType::usb;
    return PrinterOption{number, printer.name, printer.endpointAddress(), isUsb, printer.isShared};
}

// The terminal's own entry for the station, else the printer the branch gave it.
static std::optional<qint64> stationPrinterNumber(const TerminalPrinterConfig& config, const PrepStationModel& station)
{
    // Station 7 is looked up as "station_7"; the configuration has to use the same form of key.
    const QString key = QStringLiteral("station_%1").arg(station.id);
    const auto entry = std::find_if(config.stationPrinters.cbegin(), config.stationPrinters.cend(),
                                    [&key](const std::pair<QString, qint64>& item) { return item.first == key; });
    // With an entry of 12 here and 5 from the branch the result is 12; without the entry it is 5.
    return entry != config.stationPrinters.cend() ? std::optional<qint64>(entry->second) : station.printerId;
}

// The base is built first, before `_topology` is bound, so the first state is read from the
// parameter through a static method.
RoleAssignmentController::RoleAssignmentController(PrinterTopologyNotifier& topology, QObject* parent)
    : Notifier<RoleAssignmentState>(stateFor(topology.state()), parent)
    , _topology(topology)
{
    connect(&_topology, &NotifierBase::changed, this, [this] { setState(stateFor(_topology.state())); });
}

// For printers numbered 3, 8 and 3 with 8 configured, the options are 3 and 8 and 8 is selected.
// With 5 configured nothing is selected.
PrinterChoice RoleAssignmentController::choiceFor(const QList<DiscoveredPrinter>& printers,
                                                  std::optional<qint64> number)
{
    PrinterChoice choice;
    QSet<qint64> offered;
    for (const DiscoveredPrinter& printer : printers) {
        const qint64 printerNumber = PrinterNumber::of(printer);
        if (offered.contains(printerNumber)) {
            continue;
        }
        offered.insert(printerNumber);
        choice.options.append(optionFor(printer, printerNumber));
    }
    // A configured number without a matching printer only goes unshown; the configuration itself
    // keeps it.
    if (number && offered.contains(*number)) {
        choice.selected = number;
    }
    return choice;
}

RoleAssignmentState RoleAssignmentController::stateFor(const PrinterTopologyState& topology)
{
    const QList<DiscoveredPrinter> printers = topology.availablePrinters();
    const TerminalPrinterConfig& config = topology.activeConfig;
    RoleAssignmentState state;
    state.cashier = choiceFor(printers, config.cashierPrinterId);
    state.opensCashDrawerOnCash = config.openCashDrawerOnCash;
    state.routingMode = config.kitchenRoutingMode;
    state.baseKitchen = choiceFor(printers, config.baseKitchenPrinterId);
    state.isSaving = topology.isSaving;
    // Until a topology is there the station list stays empty, while the cashier and base kitchen
    // choices are still filled.
    if (topology.topology) {
        for (const PrepStationModel& station : topology.topology->prepStations) {
            state.stations.append({station.id, station.name, station.isDefault, station.categoryIds,
                                   station.categoryNames, choiceFor(printers, stationPrinterNumber(config, station))});
        }
    }
    return state;
}

void RoleAssignmentController::chooseCashierPrinter(std::optional<qint64> number)
{
    _topology.setCashierPrinter(number);
}

void RoleAssignmentController::setOpensCashDrawerOnCash(bool isOpened)
{
    _topology.setOpenCashDrawerOnCash(isOpened);
}

void RoleAssignmentController::chooseRoutingMode(KitchenRoutingMode mode)
{
    _topology.setKitchenRoutingMode(mode);
}

void RoleAssignmentController::chooseBaseKitchenPrinter(std::optional<qint64> number)
{
    _topology.setBaseKitchenPrinter(number);
}

void RoleAssignmentController::chooseStationPrinter(qint64 stationId, std::optional<qint64> number)
{
    _topology.setStationPrinter(stationId, number);
}

// This is a free function so that the running task never touches the controller, which may be
// deleted with its tab meanwhile. The frame owns the id and the list; the notifier has to outlive
// the task.
static QCoro::Task<> updateCategories(PrinterTopologyNotifier& topology, qint64 stationId, QList<qint64> categoryIds)
{
    co_await topology.updateStationCategories(stationId, std::move(categoryIds));
}

void RoleAssignmentController::assignCategories(qint64 stationId, QList<qint64> categoryIds)
{
    runDetached(updateCategories(_topology, stationId, std::move(categoryIds)),
                QStringLiteral("RoleAssignmentController"));
}

// The controller may be gone when the wait ends, so afterwards only the local guarded pointer and
// static texts are used. An offline save is recognised by comparing the notifier's message with
// `savedOfflineNotice`, so both texts have to stay identical.
QCoro::Task<std::optional<QString>> RoleAssignmentController::save()
{
    const QPointer<PrinterTopologyNotifier> topology(&_topology);
    const bool isSaved = co_await _topology.saveRoleConfiguration();
    if (!isSaved || !topology) {
        co_return std::nullopt;
    }
    // Kept only on this terminal until the back end answers again: the
    // manager is told so rather than that it is saved everywhere.
    const bool isOffline = topology->state().statusMessage == savedOfflineNotice;
    co_return isOffline ? savedOfflineNotice : savedNotice;
}
