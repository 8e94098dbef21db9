#pragma once

#include "core/state/notifier.h"
#include "pos/services/printer/models/printer_enums.h"
#include "pos/services/printer/models/printer_topology_state.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

class PrinterTopologyNotifier;

// One printer offered by a printer choice, under its printer number.
struct PrinterOption {
    qint64 number = 0;
    QString name;
    QString address; // "<ip address>:<port>", or "USB (<name>)" with " (Shared)"
    bool isUsb = false;
    bool isShared = false;

    bool operator==(const PrinterOption&) const = default;
};

// A printer choice: its options after "None (Digital Only)", and the number
// shown, none when no option carries the configured number.
struct PrinterChoice {
    QList<PrinterOption> options;
    std::optional<qint64> selected;

    bool operator==(const PrinterChoice&) const = default;
};

struct StationRoleView {
    qint64 id = 0;
    QString name;
    bool isDefault = false;
    QList<qint64> categoryIds;
    QStringList categoryNames;
    PrinterChoice printer;

    bool operator==(const StationRoleView&) const = default;
};

struct RoleAssignmentState {
    PrinterChoice cashier;
    bool opensCashDrawerOnCash = true;
    KitchenRoutingMode routingMode;
    PrinterChoice baseKitchen;
    QList<StationRoleView> stations; // in the topology's order
    bool isSaving = false;

    bool operator==(const RoleAssignmentState&) const = default;
};

// This terminal's printer roles as the roles tab shows them. Every choice goes
// straight to the topology holder's configuration; nothing is stored until
// `save`.
class RoleAssignmentController : public Notifier<RoleAssignmentState> {
    Q_OBJECT

public:
    static inline const QString noPrinterLabel = QStringLiteral("None (Digital Only)");
    static inline const QString savedNotice = QStringLiteral("Terminal printer roles configured and saved!");
    static inline const QString savedOfflineNotice = QStringLiteral("Terminal printer roles saved locally (offline).");

    // `topology` must outlive the controller.
    explicit RoleAssignmentController(PrinterTopologyNotifier& topology, QObject* parent = nullptr);

    static RoleAssignmentState stateFor(const PrinterTopologyState& topology);
    // One option per printer number, the first printer with it winning.
    static PrinterChoice choiceFor(const QList<DiscoveredPrinter>& printers, std::optional<qint64> number);

    void chooseCashierPrinter(std::optional<qint64> number);
    void setOpensCashDrawerOnCash(bool isOpened);
    void chooseRoutingMode(KitchenRoutingMode mode);
    void chooseBaseKitchenPrinter(std::optional<qint64> number);
    void chooseStationPrinter(qint64 stationId, std::optional<qint64> number);
    // Starts storing the station's categories; the reload follows on its own.
    void assignCategories(qint64 stationId, QList<qint64> categoryIds);

    // Stores the whole configuration; the notice to show once stored, none
    // when it was not.
    QCoro::Task<std::optional<QString>> save();

private:
    PrinterTopologyNotifier& _topology;
};
