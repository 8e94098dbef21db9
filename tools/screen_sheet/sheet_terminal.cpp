/*
 * Assembles a terminal's services over in-memory stores and binds them into a provider container,
 * from which the screens then read them. The constructor blocks on each asynchronous step in turn,
 * so the terminal is ready to use once it returns.
 */
#include "sheet_terminal.h"

#include "core/api/api_client.h"
#include "core/config/terminal_config_service.h"
#include "core/platform/connectivity_client.h"
#include "core/storage/pin_sealer.h"
#include "core/storage/preferences_store.h"
#include "engine/platform_channels.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/connectivity_provider.h"
#include "pos/providers/startup_objects.h"

#include <qcoro/qcorotask.h>

namespace {

// The platform's reachability monitor, answering with one fixed link.
class FixedLink : public QObject {
public:
    FixedLink(Messenger& messenger, SheetTerminal::Link link)
        : _link(link == SheetTerminal::Link::wifi ? "wifi" : "none")
    {
        messenger.setMethodCallHandler(PlatformChannels::connectivity, this, &FixedLink::answer);
    }

    QCoro::Task<Json> answer(QString method, Json arguments)
    {
        Q_UNUSED(method);
        Q_UNUSED(arguments);
        // The reply is a list of links even for a single one: ["wifi"] or ["none"].
        co_return Json::array({_link});
    }

private:
    // Points at a string literal, which lasts for the whole program, so nothing is owned or freed.
    const char* _link;
};

} // namespace

SheetTerminal::SheetTerminal(Json preferences, ApiClient& api, bool isPaired, Link link)
    : _preferencesBackend(std::move(preferences))
    , _link(std::make_unique<FixedLink>(_messenger, link))
    , _connectivity(std::make_unique<ConnectivityClient>(_messenger))
{
    // The token is stored before the configuration service is created over the same credentials.
    if (isPaired) {
        QCoro::waitFor(_credentials.write(QStringLiteral("pos_device_token"), QStringLiteral("dvt_sheet")));
    }
    _preferences = QCoro::waitFor(PreferencesStore::open(_preferencesBackend));
    // Takes the preferences by reference, so they must be open by now.
    _config = QCoro::waitFor(TerminalConfigService::create(*_preferences, _credentials));
    _sealer = QCoro::waitFor(PinSealer::fromCredentialStore(_credentials));
    StartupObjects{*_preferences, _credentials, *_config, *_sealer}.bindInto(_container);
    _container.overrideWithValue(apiClientProvider, api);
    _container.overrideWithValue(connectivityClientProvider, *_connectivity);
}

// Defined here because the header only forward-declares the types its unique_ptrs hold. The
// container is declared last and so goes first, while the services bound into it still exist.
SheetTerminal::~SheetTerminal() = default;
