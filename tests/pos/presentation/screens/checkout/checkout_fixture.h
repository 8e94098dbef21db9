#pragma once

#include "core/utils/json.h"
#include "pos/presentation/screens/checkout/checkout_drawer_controller.h"
#include "pos/providers/register_fixture.h"
#include "pos/providers/scripted_connectivity_plugin.h"
#include "scripted_approvals.h"

#include "core/platform/connectivity_client.h"
#include "engine/messenger.h"

#include <QList>

#include <memory>
#include <vector>

struct MenuItem;

namespace test {

// The register at the checkout: the seed's settings, tax and payment
// partners, a shift open on the back end, the seed's house-credit customers
// cached, a staff member signed in (Bilal Ahmed, 7), and the manager's and the
// customer's dialogs scripted. "Offline" means both: the back end out of reach
// and the platform reporting no link.
class CheckoutFixture : public RegisterFixture {
protected:
    // How the fixture's shift was opened.
    enum class ShiftOpening {
        online,    // the back end numbered it
        localOnly, // the back end failed: only this terminal knows it
    };

    // Time from `realTimers` when given instead of the manual clock (printing
    // waits on real timers).
    explicit CheckoutFixture(Clock* realTimers = nullptr, ShiftOpening shiftOpening = ShiftOpening::online);
    // Lets the orders hub's refresh after a sale finish before its database goes.
    ~CheckoutFixture() override;

    static inline const QString managerPin = QStringLiteral("482913"); // Sana Raza, manager 3

    // The seed's customers: Imran (501, credit 5000, owes 1250) and Ayesha
    // (502, house credit off).
    static Json imran();
    static Json ayesha();

    void add(const MenuItem& item, qint64 quantity = 1);
    // The seed's settings with one of them changed.
    void setSetting(const char* key, Json value);
    void goOffline();
    // A stage controller on the ticket; completions are kept in _completed,
    // and each time it leaves for the PIN pad is counted.
    std::unique_ptr<CheckoutDrawerController> openStage();
    CheckoutSettleServices settleServices(ManagerAuthoriser& managers);

    double drawer();
    double balance(qint64 customerId);
    QList<RecordedRequest> orderRequests() const;

    Json _bootstrap;
    Messenger _messenger;
    ScriptedConnectivityPlugin _monitor{_messenger, {QStringLiteral("wifi")}};
    ConnectivityClient _connectivityClient{_messenger};
    ScriptedApprovals _approvals;
    std::vector<CheckoutResult> _completed;
    int _leavesForPinPad = 0;
};

} // namespace test
