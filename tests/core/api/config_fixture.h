#pragma once

#include "core/config/terminal_config_service.h"
#include "core/storage/in_memory_credential_store.h"
#include "core/storage/in_memory_preferences_backend.h"
#include "core/storage/preferences_store.h"
#include "core/utils/json.h"

#include <memory>

namespace test {

// A terminal configuration over in-memory stores, started from the given stored
// preferences and credential items (both JSON objects of key to value).
class ConfigFixture {
public:
    ConfigFixture(Json preferences, Json credentials);

    TerminalConfigService& config();
    PreferencesStore& preferences();

private:
    InMemoryPreferencesBackend _backend;
    InMemoryCredentialStore _credentials;
    std::unique_ptr<PreferencesStore> _preferences;
    std::unique_ptr<TerminalConfigService> _config;
};

} // namespace test
