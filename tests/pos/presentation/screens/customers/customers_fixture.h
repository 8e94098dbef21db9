#pragma once

#include "core/models/customer_model.h"
#include "core/platform/connectivity_client.h"
#include "core/utils/json.h"
#include "engine/messenger.h"
#include "pos/presentation/screens/customers/customer_hub_controller.h"
#include "pos/providers/register_fixture.h"
#include "pos/providers/scripted_connectivity_plugin.h"
#include "support/fake_backend.h"

#include <QList>
#include <QString>

#include <memory>

class Navigator;

namespace test {

// The register over real parts (a real database file, the real HTTP client
// against the fake back end, a scripted reachability monitor reporting Wi-Fi)
// with a shift open at 5,000 in the drawer, for the customer hub and its
// dialogs.
class CustomersFixture : public RegisterFixture {
public:
    static inline const QString managerPin = QStringLiteral("482913"); // Sana Raza, manager 3

    static ScriptedReply replyWith(int status, Json body);
    // The seed's Imran Qureshi: house credit, limit 5,000, owing 1,250.
    static CustomerModel imran();
    // The seed's Ayesha Malik: no house credit.
    static CustomerModel ayesha();

protected:
    CustomersFixture();

    // The seed bootstrap's settings with these settings and tax keys laid over it.
    void applySettings(const Json& settings, const Json& tax = Json::object());
    // The back end cannot be reached and the monitor reports no link.
    void goOffline();
    double drawerCash();
    QList<SqlRow> outboxRows();
    std::unique_ptr<CustomerHubController> makeHub();
    // Waits until the back end has seen `count` requests to the route.
    void waitForRequests(const QString& method, const QString& path, int count = 1);
    // Waits for the manager PIN dialog on top of `navigator`, checks what it
    // asks for, and types the seed manager's PIN on its keypad.
    void typeManagerPin(const Navigator& navigator, const QString& actionType);

private:
    Messenger _messenger;
    ScriptedConnectivityPlugin _links{_messenger, {QStringLiteral("wifi")}};
    ConnectivityClient _connectivity{_messenger};
};

} // namespace test
