#include "app_main.h"

#include "core/config/terminal_config_service.h"
#include "core/platform/environment_file.h"
#include "core/services/platform_services.h"
#include "core/services/telemetry_service.h"
#include "core/state/provider_container.h"
#include "core/storage/in_memory_credential_store.h"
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

#include <QDebug>
#include <QLabel>
#include <QLayout>
#include <QPixmapCache>
#include <QPointer>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

void AppMain::start(Messenger& messenger, QWidget& rootView)
{
    StartupTrace::mark("App entered");
    auto* app = new AppMain(messenger, rootView);
    app->_showLaunchScreen();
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

// The font database goes with the application, after this: a registration
// still under way must not outlive it.
AppMain::~AppMain()
{
    _fontsRegistered.waitForFinished();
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
    PlatformServices::attach(_messenger, *_preferences);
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
        QCoro::Task<Secrets> opening = _openSecrets();
        // The fonts the first screen draws with are registered on another
        // thread while the store answers: the store's answers are handled on
        // this thread's event loop, which the fonts would otherwise hold up.
        _fontsRegistered = QtConcurrent::run(&AppMain::_loadFonts);
        Secrets secrets = co_await std::move(opening);
        if (!self) {
            co_return;
        }
        StartupTrace::mark("credential store and sealer opened");
        _credentials = std::move(secrets.credentials);
        _pinSealer = std::move(secrets.pinSealer);
        auto terminalConfig = co_await TerminalConfigService::create(*_preferences, *_credentials);
        if (!self) {
            co_return;
        }
        _terminalConfig = std::move(terminalConfig);
        StartupTrace::mark("device token read");
        // A copy: this may be gone by the time the registration ends.
        const QFuture<void> fontsRegistered = _fontsRegistered;
        co_await fontsRegistered;
        if (!self) {
            co_return;
        }
    } catch (const std::exception& error) {
        if (self) {
            _failStartup(QStringLiteral("open the terminal's configuration"), error);
        }
        co_return;
    }
    _bindProviders();
    StartupTrace::mark("providers bound");
    AppTheme::light().applyToApplication();
    StartupTrace::mark("theme applied");
    _showRoot();
    StartupTrace::mark("root shown");
    qDebug().noquote() << QStringLiteral("✅ [AppMain]: providers bound and theme applied; the register runs");
}

// The sealer is made first because reading its key is the first use of the
// platform's store: without one, the tokens are kept in memory for this run and
// the sealing key in an owner-only file, so that rows sealed in an earlier run
// stay readable. A store that is there but refuses fails the start-up.
QCoro::Task<AppMain::Secrets> AppMain::_openSecrets()
{
    auto keychain = std::make_unique<KeychainCredentialStore>(KeychainCredentialStore::serviceNameForDataFolder());
    QString unavailableReason;
    try {
        auto pinSealer = co_await PinSealer::fromCredentialStore(*keychain);
        co_return Secrets{std::move(keychain), std::move(pinSealer)};
    } catch (const CredentialStoreUnavailable& error) {
        unavailableReason = QString::fromUtf8(error.what());
    }
    qWarning().noquote() << QStringLiteral(
                                "⚠️ [AppMain]: no credential store on this system (%1); the tokens are kept "
                                "in memory only and the terminal must be paired again after a restart")
                                .arg(unavailableReason);
    co_return Secrets{std::make_unique<InMemoryCredentialStore>(), PinSealer::fromKeyFile()};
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
    auto* root = new KestroPosApp(*_container, &_rootView);
    delete _rootView.layout()->replaceWidget(_launchScreen, root);
    delete _launchScreen;
    _launchScreen = nullptr;
    root->show();
}

void AppMain::_failStartup(const QString& step, const std::exception& error)
{
    const QString message = QString::fromUtf8(error.what());
    qCritical().noquote() << QStringLiteral("🚨 [AppMain]: could not %1: %2").arg(step, message);
    _launchScreen->setText(QStringLiteral("Kestro POS could not start: %1").arg(message));
}

// The engine expects a screen in the root view once the entry returns, while
// the start-up still waits on the platform; it stands in for the root
// application until that is built.
void AppMain::_showLaunchScreen()
{
    _launchScreen = new QLabel(QStringLiteral("Kestro POS"), &_rootView);
    _launchScreen->setObjectName(QStringLiteral("startupScreen"));
    _launchScreen->setAlignment(Qt::AlignCenter);
    _rootView.layout()->addWidget(_launchScreen);
}
