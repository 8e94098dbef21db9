/*
 * Fills the credential store and opens the preferences before creating the configuration service,
 * so the service starts from stored state. Credential values must be JSON strings, since
 * get<std::string>() throws on other types.
 */
#include "core/api/config_fixture.h"

#include "support/await.h"

namespace test {

ConfigFixture::ConfigFixture(Json preferences, Json credentials)
    : _backend(std::move(preferences))
{
    for (const auto& [key, value] : credentials.items()) {
        await(_credentials.write(QString::fromStdString(key), QString::fromStdString(value.get<std::string>())));
    }
    _preferences = await(PreferencesStore::open(_backend));
    _config = await(TerminalConfigService::create(*_preferences, _credentials));
}

TerminalConfigService& ConfigFixture::config()
{
    return *_config;
}

PreferencesStore& ConfigFixture::preferences()
{
    return *_preferences;
}

} // namespace test
