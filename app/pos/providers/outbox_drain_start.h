#pragma once

#include <QMetaObject>
#include <QObject>

class AuthNotifier;
class OutboxSyncService;
class ProviderContainer;

// Whenever a pass of `service` asks for it, the orders hub reloads, debounced.
// The hub is looked up in `container` at that moment, so it is the live one
// even after the hub was rebuilt, and a dropped hub is never touched; with no
// hub alive there is nothing to reload.
void followDrainWithOrdersHub(OutboxSyncService& service, ProviderContainer& container);

// Builds the outbox drain (which then starts itself) the first time the
// sign-in state holds a staff session; nothing drains before. It watches the
// sign-in state once the terminal is paired. Stands in for the register
// screen, which starts the drain by watching its state. Must die before the
// container.
class OutboxDrainStarter : public QObject {
public:
    explicit OutboxDrainStarter(ProviderContainer& container, QObject* parent = nullptr);

private:
    void _watchSignIn();
    void _startOnSession(const AuthNotifier& auth);

    ProviderContainer& _container;
    QMetaObject::Connection _pairing;
    QMetaObject::Connection _signIn;
};
