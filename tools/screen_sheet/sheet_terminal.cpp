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

// The platform's reachability monitor, answering that Wi-Fi is up.
class WifiUp : public QObject {
public:
    explicit WifiUp(Messenger& messenger)
    {
        messenger.setMethodCallHandler(PlatformChannels::connectivity, this, &WifiUp::answer);
    }

    QCoro::Task<Json> answer(QString method, Json arguments)
    {
        Q_UNUSED(method);
        Q_UNUSED(arguments);
        co_return Json::array({"wifi"});
    }
};

} // namespace

SheetTerminal::SheetTerminal(Json preferences, ApiClient& api, bool isPaired)
    : _preferencesBackend(std::move(preferences))
    , _wifi(std::make_unique<WifiUp>(_messenger))
    , _connectivity(std::make_unique<ConnectivityClient>(_messenger))
{
    if (isPaired) {
        QCoro::waitFor(_credentials.write(QStringLiteral("pos_device_token"), QStringLiteral("dvt_sheet")));
    }
    _preferences = QCoro::waitFor(PreferencesStore::open(_preferencesBackend));
    _config = QCoro::waitFor(TerminalConfigService::create(*_preferences, _credentials));
    _sealer = QCoro::waitFor(PinSealer::fromCredentialStore(_credentials));
    StartupObjects{*_preferences, _credentials, *_config, *_sealer}.bindInto(_container);
    _container.overrideWithValue(apiClientProvider, api);
    _container.overrideWithValue(connectivityClientProvider, *_connectivity);
}

SheetTerminal::~SheetTerminal() = default;
