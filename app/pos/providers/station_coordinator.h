#pragma once

#include "core/models/available_location.h"
#include "core/models/available_terminal.h"
#include "core/state/provider.h"
#include "core/utils/json.h"

#include <QObject>

#include <qcoro/qcorotask.h>

class CartNotifier;
class ProviderContainer;

// Moves the register to another station (branch and register), or reloads
// the current one, and brings the state holders up to date in a fixed order:
// sign-in state, settings, the cart's tax and order type, catalogue, shift,
// customers. Each holder is looked up in the container at its step, so a
// holder rebuilt meanwhile is the one brought up to date. Holds no state.
class StationCoordinator : public QObject {
public:
    static inline const QString pendingOutboxCode = QStringLiteral("ERR_PENDING_OUTBOX");

    // `container` owns the coordinator and so outlives it.
    explicit StationCoordinator(ProviderContainer& container, QObject* parent = nullptr);

    // Refused with ApiException ERR_PENDING_OUTBOX, before any request or
    // change, while work of the current station waits in the outbox. A
    // failing switch in the sign-in state passes on and nothing else changes;
    // a failure applying the new bootstrap passes on, the steps before it stay
    // done. The catalogue, shift and customer reloads record their own
    // failures.
    QCoro::Task<> switchStationAndRefresh(AvailableLocation location, AvailableTerminal terminal);
    // Reloads staff and bootstrap, settings, tax, catalogue, shift and
    // customers, then starts loading the printers when none are held; the
    // ticket stays. A failed read of staff and bootstrap, or of
    // the catalogue, from the back end ends the refresh there and passes on,
    // as does a failure applying the bootstrap; the cached data stays in use.
    QCoro::Task<> refreshCurrentStation();

private:
    QCoro::Task<> _refuseWhileOutboxWaits();
    // The new branch's order type: its default, else takeaway where it has no
    // dine-in for a dine-in ticket.
    void _applyOrderTypeOfNewStation(CartNotifier& cart);
    // Shift awaited, customers started.
    QCoro::Task<> _reloadShiftAndCustomers();

    ProviderContainer& _container;
};

// One coordinator per container.
extern const Provider<StationCoordinator> stationCoordinatorProvider;
