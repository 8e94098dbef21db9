#include "app_main.h"

#include "core/config/terminal_config_service.h"
#include "core/platform/environment_file.h"
#include "core/services/platform_services.h"
#include "core/services/telemetry_service.h"
#include "core/state/provider_container.h"
#include "core/storage/credential_store.h"
#include "core/storage/keychain_credential_store.h"
#include "core/storage/pin_sealer.h"
#include "core/storage/preferences_store.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/theme/bundled_fonts.h"
#include "core/utils/detached_task.h"
#include "engine/startup_trace.h"
#include "pos/presentation/components/printer_failure_dialog.h"
#include "pos/presentation/screens/root/kestro_pos_app.h"
#include "pos/providers/connectivity_provider.h"
#include "pos/providers/printer_dispatch_provider.h"
#include "pos/providers/printer_topology_start.h"
#include "pos/providers/startup_objects.h"
#include "pos/providers/url_opener_provider.h"
#include "ui/first_frame.h"
#include "ui/launch_screen.h"

#include <QDBusConnection>
#include <QDebug>
#include <QLayout>
#include <QPixmapCache>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace {

// What the launch screen says of a failure. A keyring that refused (locked,
// its unlock dismissed, an odd answer) is named with what it answered, and the
// cashier is told what to do: starting without what it holds would show an
// unpaired terminal while the keyring still holds the pairing.
QString failureText(const std::exception& error)
{
    const QString message = QString::fromUtf8(error.what());
    if (dynamic_cast<const CredentialStoreError*>(&error) == nullptr) {
        return message;
    }
    return QStringLiteral("the keyring answered \"%1\". Unlock the keyring and start Kestro POS again.").arg(message);
}

} // namespace

void AppMain::start(Messenger& messenger, QWidget& rootView)
{
    StartupTrace::mark("App entered");
    auto* app = new AppMain(messenger, rootView);
    // The fonts the first screen draws with are registered on another thread
    // while the start-up runs here.
    app->_fontsRegistered = QtConcurrent::run(&AppMain::_loadFonts);
    // Connecting to the session bus holds up the thread that asks; the
    // credential store's bus is connected on another thread meanwhile.
    app->_sessionBusConnected = QtConcurrent::run([] { QDBusConnection::sessionBus(); });
    app->_showLaunchScreen();
    // Drawn only if the store is slow to answer: text drawn before the fonts
    // are registered waits on the font database the registration holds, and a
    // screen drawn just before the root takes its place is work for nothing.
    app->_launchScreen->hide();
    runDetached(app->_run(), QStringLiteral("AppMain"));
}

AppMain::AppMain(Messenger& messenger, QWidget& rootView)
    : QObject(&rootView)
    , _messenger(messenger)
    , _preferencesBackend(messenger)
    , _connectivity(messenger)
    , _urlOpener(messenger)
    , _rootView(rootView)
{
    setObjectName(QStringLiteral("appMain"));
}

// The font database and the bus connections go with the application, after
// this: work on them still under way must not outlive it.
AppMain::~AppMain()
{
    _fontsRegistered.waitForFinished();
    _sessionBusConnected.waitForFinished();
}

PreferencesStore* AppMain::preferences() const
{
    return _preferences.get();
}

QCoro::Task<> AppMain::_run()
{
    const QPointer<AppMain> self(this);
    _limitImageCache();
    _loadEnvironment();
    try {
        auto preferences = co_await PreferencesStore::open(_preferencesBackend);
        if (!self) {
            co_return;
        }
        _preferences = std::move(preferences);
    } catch (const std::exception& error) {
        if (self) {
            _failStartup(QStringLiteral("open the preferences"), error);
        }
        co_return;
    }
    qDebug().noquote()
        << QStringLiteral("⚙️ [AppMain]: preferences opened with %1 keys").arg(_preferences->keys().size());
    StartupTrace::mark("preferences opened");
    _platformServices = std::make_unique<PlatformServices>(_messenger, *_preferences);
    // Named before the wait: GCC 12 destroys a capturing lambda temporary twice
    // when it sits in a co_await expression.
    const TelemetryService::AppRunner runApplication = [self] {
        if (self) {
            runDetached(self->_runApplication(), QStringLiteral("AppMain"));
        }
    };
    co_await TelemetryService::init(runApplication);
}

QCoro::Task<> AppMain::_runApplication()
{
    const QPointer<AppMain> self(this);
    try {
        // A copy: this may be gone by the time the connection is made.
        const QFuture<void> busConnected = _sessionBusConnected;
        co_await busConnected;
        if (!self) {
            co_return;
        }
        // Held by this from the start: a read still under way when this goes
        // unwinds with the store, and never reaches the preferences that went
        // with this.
        _credentials = std::make_unique<KeychainCredentialStore>(KeychainCredentialStore::serviceNameForDataFolder());
        QCoro::Task<std::unique_ptr<TerminalConfigService>> reading =
            TerminalConfigService::create(*_preferences, *_credentials);
        // A copy: this may be gone by the time the registration ends.
        const QFuture<void> fontsRegistered = _fontsRegistered;
        co_await fontsRegistered;
        if (!self) {
            co_return;
        }
        if (!reading.isReady()) {
            // Cancelled with the launch screen when the root takes its place.
            QTimer::singleShot(launchScreenDelayMs, _launchScreen, &QWidget::show);
        }
        auto terminalConfig = co_await std::move(reading);
        if (!self) {
            co_return;
        }
        _terminalConfig = std::move(terminalConfig);
        StartupTrace::mark("device token read");
    } catch (const std::exception& error) {
        if (self) {
            _failStartup(QStringLiteral("open the terminal's configuration"), error);
        }
        co_return;
    }
    _pinSealer = PinSealer::withKeyToCome();
    _bindProviders();
    StartupTrace::mark("providers bound");
    AppTheme::light().applyToApplication();
    StartupTrace::mark("theme applied");
    _showRoot();
    StartupTrace::mark("root shown");
    qDebug().noquote() << QStringLiteral("✅ [AppMain]: providers bound and theme applied; the register runs");
}

// After the root's first frame: the first screen seals and opens no PIN, and
// reading the key (making one, the first time) costs the store several round
// trips.
QCoro::Task<> AppMain::_readSealingKey()
{
    const QPointer<AppMain> self(this);
    try {
        std::unique_ptr<PinSealer> keyed = co_await _openSealer(*_credentials);
        if (!self) {
            co_return;
        }
        _pinSealer->takeKeyOf(*keyed);
        StartupTrace::mark("sealing key read");
    } catch (const std::exception& error) {
        if (self) {
            _failStartup(QStringLiteral("read the outbox sealing key"), error);
        }
    }
}

// Without a credential store at all the key lives in an owner-only file, so
// that rows sealed in an earlier run stay readable (the tokens then live in
// memory, as the terminal's configuration found). A store that is there but
// refuses fails the start-up.
QCoro::Task<std::unique_ptr<PinSealer>> AppMain::_openSealer(CredentialStore& credentials)
{
    try {
        co_return co_await PinSealer::fromCredentialStore(credentials);
    } catch (const CredentialStoreUnavailable&) {
        // Said once already, by the terminal's configuration.
    }
    co_return PinSealer::fromKeyFile();
}

void AppMain::_loadFonts()
{
    BundledFonts::outfitFamily();
    AppIcons::fontFamily();
    StartupTrace::mark("fonts registered");
}

// The toolkit's limit is a byte size only; it has no count of images.
void AppMain::_limitImageCache()
{
    QPixmapCache::setCacheLimit(imageCacheLimitKb);
}

// Nothing reads the file's values: build settings are fixed at build time.
// Loading it still proves the application's assets are in place.
void AppMain::_loadEnvironment()
{
    try {
        EnvironmentFile::load(environmentFilePath);
    } catch (const EnvironmentFile::LoadError& error) {
        qDebug().noquote() << QStringLiteral(
                                  "⚠️ [.env Load Warning]: Could not load .env file, using default fallbacks: ")
                + QString::fromUtf8(error.what());
    }
}

void AppMain::_bindProviders()
{
    _container = std::make_unique<ProviderContainer>();
    StartupObjects{*_preferences, *_credentials, *_terminalConfig, *_pinSealer}.bindInto(*_container);
    _container->overrideWithValue(connectivityClientProvider, _connectivity);
    _container->overrideWithValue(urlOpenerClientProvider, _urlOpener);
    _container->overrideWith(printerFailurePresenterProvider,
                             [](ProviderContainer&) { return std::make_unique<PrinterFailureDialogPresenter>(); });
    _printerTopologyStarter = std::make_unique<PrinterTopologyStarter>(*_container);
}

// The root takes the launch screen's place; it lives in the root view, as the
// container it reads does.
void AppMain::_showRoot()
{
    _root = new KestroPosApp(*_container, &_rootView);
    delete _rootView.layout()->replaceWidget(_launchScreen, _root);
    delete _launchScreen;
    _launchScreen = nullptr;
    _root->show();
    afterFirstFrame(_root, QStringLiteral("AppMain"), [this] { return _readSealingKey(); });
}

void AppMain::_failStartup(const QString& step, const std::exception& error)
{
    const QString message = failureText(error);
    qCritical().noquote() << QStringLiteral("🚨 [AppMain]: could not %1: %2").arg(step, message);
    if (_launchScreen == nullptr) {
        // The root is shown already: it stays, hidden, since what it built
        // may still be at work, and the failure takes its place.
        _root->hide();
        _showLaunchScreen();
    }
    _launchScreen->showFailure(QStringLiteral("Kestro POS could not start: %1").arg(message));
}

// The engine expects a screen in the root view once the entry returns, while
// the start-up still waits on the platform; it stands in for the root
// application until that is built.
void AppMain::_showLaunchScreen()
{
    _launchScreen = new LaunchScreen(&_rootView);
    _rootView.layout()->addWidget(_launchScreen);
}
