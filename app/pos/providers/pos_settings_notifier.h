#pragma once

#include "core/models/pos_settings_model.h"
#include "core/state/notifier.h"
#include "core/state/provider.h"
#include "core/utils/json.h"

#include <memory>

class AuthNotifier;

// The tenant's and branch's settings from the latest bootstrap. It follows the
// sign-in state without being rebuilt by it: each new bootstrap object published
// there (a new object, even with equal content) is applied again; the same
// object kept across sign-in changes, or no bootstrap, changes nothing.
class PosSettingsNotifier : public Notifier<PosSettingsModel> {
public:
    // Starts from the default settings.
    explicit PosSettingsNotifier(QObject* parent = nullptr);

    // Applies the current bootstrap of `auth`, then every new one it publishes.
    // A bootstrap the settings cannot be read from is logged and changes
    // nothing. `auth` must outlive the subscription or end it by dying.
    void follow(AuthNotifier& auth);

    // Reads the settings, sets the currency symbol and publishes them, even when
    // equal to the current ones. A bootstrap holding a setting of the wrong kind
    // fails with the JSON library's type error and changes nothing.
    void updateFromBootstrap(const Json& bootstrap);

private:
    void _onAuthChanged(const AuthNotifier& auth);

    std::shared_ptr<const Json> _lastBootstrap;
};

extern const Provider<PosSettingsNotifier> posSettingsProvider;
