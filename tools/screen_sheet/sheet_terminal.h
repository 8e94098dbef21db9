#pragma once

#include "core/state/provider_container.h"
#include "core/storage/in_memory_credential_store.h"
#include "core/storage/in_memory_preferences_backend.h"
#include "core/utils/json.h"
#include "engine/messenger.h"

#include <QObject>

#include <memory>

class ApiClient;
class ConnectivityClient;
class PinSealer;
class PreferencesStore;
class TerminalConfigService;

// One terminal's platform for one picture: preferences in memory, credentials
// (a device token when paired), the terminal's configuration, the PIN sealer,
// a reachability monitor answering with one link, and the provider container
// bound to them and to `api`, which must outlive it.
class SheetTerminal {
public:
    enum class Link { wifi, none };

    SheetTerminal(Json preferences, ApiClient& api, bool isPaired = false, Link link = Link::wifi);
    ~SheetTerminal();

    ProviderContainer& container() { return _container; }
    PreferencesStore& preferences() { return *_preferences; }

private:
    InMemoryPreferencesBackend _preferencesBackend;
    InMemoryCredentialStore _credentials;
    std::unique_ptr<PreferencesStore> _preferences;
    std::unique_ptr<TerminalConfigService> _config;
    std::unique_ptr<PinSealer> _sealer;
    Messenger _messenger;
    std::unique_ptr<QObject> _link;
    std::unique_ptr<ConnectivityClient> _connectivity;
    ProviderContainer _container;
};
