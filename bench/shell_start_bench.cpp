// The register's cold start to the PIN pad's first frame on a paired terminal,
// offscreen: the preferences opened, the terminal's configuration read, the
// state bound, the root built and shown, the staff read from the local cache
// and the first frame of the PIN pad drawn. The back end is the development one
// on loopback; a fresh data folder each time.
#include "core/config/terminal_config_service.h"
#include "core/platform/connectivity_client.h"
#include "core/platform/url_opener_client.h"
#include "core/state/provider_container.h"
#include "core/storage/in_memory_credential_store.h"
#include "core/storage/in_memory_preferences_backend.h"
#include "core/storage/local_database_service.h"
#include "core/storage/pin_sealer.h"
#include "core/storage/preferences_store.h"
#include "core/theme/app_theme.h"
#include "dev_backend/backend_server.h"
#include "engine/messenger.h"
#include "pos/presentation/screens/root/kestro_pos_app.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/connectivity_provider.h"
#include "pos/providers/startup_objects.h"
#include "pos/providers/storage_provider.h"
#include "pos/providers/url_opener_provider.h"
#include "support/loopback.h"
#include "support/run_length.h"
#include "support/sample_report.h"
#include "support/scratch_folder.h"
#include "ui/first_frame.h"
#include "ui/navigator.h"
#include "ui/route.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

Json pairedTerminal()
{
    return Json{{"pos_tenant_id", 12},
                {"pos_tenant_subdomain", "karahicorner"},
                {"pos_location_id", 1},
                {"pos_terminal_id", "1"}};
}

QCoro::Task<> quit(QEventLoop* loop)
{
    loop->quit();
    co_return;
}

void BM_ColdStartToPinPad(benchmark::State& loop)
{
    dev_backend::BackendServer backend;
    const quint16 port = backend.listenOnLoopback(QHostAddress(QHostAddress::LocalHost));
    Messenger messenger;
    ConnectivityClient connectivity(messenger);
    UrlOpenerClient opener(messenger);

    std::vector<qint64> samples;
    for (auto _ : loop) {
        const bench::ScratchFolder folder;
        QElapsedTimer timer;
        timer.start();

        InMemoryPreferencesBackend preferencesBackend(pairedTerminal());
        InMemoryCredentialStore credentials;
        QCoro::waitFor(
            credentials.write(QStringLiteral("pos_device_token"), QStringLiteral("dvt_karahicorner_7f3a91c2")));
        const auto preferences = QCoro::waitFor(PreferencesStore::open(preferencesBackend));
        const auto config = QCoro::waitFor(TerminalConfigService::create(*preferences, credentials));
        // After the configuration is read, as a test's server is pointed at.
        QCoro::waitFor(preferences->setString(QStringLiteral("pos_server_url"), test::loopbackApiUrl(port)));
        const auto sealer = QCoro::waitFor(PinSealer::fromCredentialStore(credentials));
        auto container = std::make_unique<ProviderContainer>();
        StartupObjects{*preferences, credentials, *config, *sealer}.bindInto(*container);
        container->overrideWithValue(connectivityClientProvider, connectivity);
        container->overrideWithValue(urlOpenerClientProvider, opener);
        auto app = std::make_unique<KestroPosApp>(*container);
        AppTheme::light().apply(*app);
        app->resize(1280, 800);
        app->show();
        QWidget* pinPad = app->navigator().topRoute()->findChild<QWidget*>(QStringLiteral("pinPadScreen"));
        if (pinPad == nullptr) {
            loop.SkipWithError("the first screen is not the PIN pad");
            break;
        }
        QEventLoop drawn;
        afterFirstFrame(pinPad, QStringLiteral("bench"), [&drawn] { return quit(&drawn); });
        drawn.exec();
        samples.push_back(timer.nsecsElapsed());

        // The staff load the PIN pad started, and the database jobs behind it,
        // end before the terminal goes.
        AuthNotifier& auth = container->read(authProvider);
        while (!auth.state().isLiveBootstrap) {
            QCoro::waitFor(qCoro(&auth, &NotifierBase::changed));
        }
        QCoro::waitFor(
            container->read(localDatabaseServiceProvider).run(container->read(localDatabaseServiceProvider), [](Db&) {
            }));
        app.reset();
        container.reset();
    }
    bench::reportSamples(loop, std::move(samples), benchmark::kMillisecond);
}

BENCHMARK(BM_ColdStartToPinPad)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(15));

} // namespace
