#pragma once

#include "core/platform/channel_preferences_backend.h"
#include "core/platform/connectivity_client.h"
#include "core/platform/url_opener_client.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>

class CredentialStore;
class KestroPosApp;
class LaunchScreen;
class Messenger;
class PrinterTopologyStarter;
class PinSealer;
class PlatformServices;
class PreferencesStore;
class ProviderContainer;
class QWidget;
class TerminalConfigService;

// App's start-up, run once by the entry: puts the launch screen in place
// (drawn only when the credential store is slow to answer), limits the
// image cache, loads the environment file, opens the preferences through the
// host, connects the process-wide services to the platform, starts error
// reporting, then makes what only start-up can (the credential store, the
// terminal's configuration, the PIN sealer), binds it into the provider
// container, themes the root view and puts the register's root screen in it;
// the sealer gets its key after the root's first frame. A failure is shown in
// the launch screen's place. It lives in the root view, as long as App runs,
// and so do the container and everything it holds.
class AppMain : public QObject {
    Q_OBJECT

public:
    static inline const QString environmentFilePath = QStringLiteral(":/assets/env");
    static constexpr int imageCacheLimitKb = 150 * 1024;
    // How long the credential store may take to answer before the launch
    // screen is drawn: an answer usually takes a few milliseconds; a keyring
    // that asks for its password takes seconds.
    static constexpr int launchScreenDelayMs = 150;

    // Starts App in the root view; the start-up runs on the event loop.
    static void start(Messenger& messenger, QWidget& rootView);
    ~AppMain() override;

    // Null until the start-up has opened the store.
    PreferencesStore* preferences() const;

private:
    AppMain(Messenger& messenger, QWidget& rootView);

    QCoro::Task<> _run();
    QCoro::Task<> _runApplication();
    QCoro::Task<> _readSealingKey();
    static QCoro::Task<std::unique_ptr<PinSealer>> _openSealer(CredentialStore& credentials);
    // Registers the bundled and icon fonts (each once for the process); the
    // font database may be filled from any thread.
    static void _loadFonts();
    static void _limitImageCache();
    static void _loadEnvironment();
    void _bindProviders();
    void _showRoot();
    void _showLaunchScreen();
    void _failStartup(const QString& step, const std::exception& error);

    Messenger& _messenger;
    ChannelPreferencesBackend _preferencesBackend;
    std::unique_ptr<PreferencesStore> _preferences;
    // After the preferences, which the services it attaches read.
    std::unique_ptr<PlatformServices> _platformServices;
    std::unique_ptr<CredentialStore> _credentials;
    std::unique_ptr<PinSealer> _pinSealer;
    std::unique_ptr<TerminalConfigService> _terminalConfig;
    ConnectivityClient _connectivity;
    UrlOpenerClient _urlOpener;
    // After the objects above, so it dies before them: what it built still reads them.
    std::unique_ptr<ProviderContainer> _container;
    // After the container, which it reads, so it dies before it.
    std::unique_ptr<PrinterTopologyStarter> _printerTopologyStarter;
    QWidget& _rootView;
    LaunchScreen* _launchScreen = nullptr;
    // Once shown; it lives in the root view.
    KestroPosApp* _root = nullptr;
    // The fonts' registration on another thread, waited for before the first
    // screen and before this goes.
    QFuture<void> _fontsRegistered;
    // The session bus's connection on another thread, waited for before the
    // credential store is made and before this goes.
    QFuture<void> _sessionBusConnected;
};
