// A tap on a catalogue tile to the repainted ticket panel, offscreen: the
// register at 1280 × 800 over the development back end's menu, with a ticket
// of 50 lines. Each sample is one tap (press and release on the tile) until
// the panel has been painted again.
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
#include "pos/presentation/screens/register/catalog_tile_model.h"
#include "pos/presentation/screens/register/catalog_tile_view.h"
#include "pos/presentation/screens/register/register_screen_factory.h"
#include "pos/providers/cart_notifier.h"
#include "pos/providers/catalog_notifier.h"
#include "pos/providers/connectivity_provider.h"
#include "pos/providers/startup_objects.h"
#include "pos/providers/storage_provider.h"
#include "pos/providers/url_opener_provider.h"
#include "support/loopback.h"
#include "support/run_length.h"
#include "support/sample_report.h"
#include "support/scratch_folder.h"
#include "ui/navigator.h"
#include "ui/page_route.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr qint64 tappedItem = 302; // Roti: no option groups
constexpr int ticketLines = 50;

// Delivers the tap straight to the view's viewport, in whose coordinates visualRect answers.
// sendEvent returns only after the handlers have run, so what they do directly falls within the
// caller's timing. The row must exist, which the caller checks first.
void tapRow(CatalogTileView& tiles, int row)
{
    const QPointF centre = tiles.visualRect(tiles.model()->index(row, 0)).center();
    QMouseEvent press(QEvent::MouseButtonPress, centre, tiles.viewport()->mapToGlobal(centre), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tiles.viewport(), &press);
    // The buttons argument is the state after the event: still held on the press, none on the
    // release.
    QMouseEvent release(QEvent::MouseButtonRelease, centre, tiles.viewport()->mapToGlobal(centre), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(tiles.viewport(), &release);
}

// Looks through the model from the top and yields the first row with this item, or -1 when there
// is none.
int rowOf(const CatalogTileModel& model, qint64 itemId)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.tileAt(row).item.id == itemId) {
            return row;
        }
    }
    return -1;
}

// Builds a whole paired register in dependency order: back end, platform clients, stores,
// container, then screen. Locals are destroyed in reverse, so on the early return too the
// navigator goes before the container, and the container before the stores.
void BM_TileTapToRepaintedTicket(benchmark::State& loop)
{
    dev_backend::BackendServer backend;
    const quint16 port = backend.listenOnLoopback(QHostAddress(QHostAddress::LocalHost));
    Messenger messenger;
    ConnectivityClient connectivity(messenger);
    UrlOpenerClient opener(messenger);
    // Set before the container exists, so that a database opened through it lands in the temporary
    // folder.
    const bench::ScratchFolder folder;
    InMemoryPreferencesBackend preferencesBackend(Json{{"pos_tenant_id", 12},
                                                       {"pos_tenant_subdomain", "karahicorner"},
                                                       {"pos_location_id", 1},
                                                       {"pos_terminal_id", "1"}});
    InMemoryCredentialStore credentials;
    QCoro::waitFor(credentials.write(QStringLiteral("pos_device_token"), QStringLiteral("dvt_karahicorner_7f3a91c2")));
    const auto preferences = QCoro::waitFor(PreferencesStore::open(preferencesBackend));
    const auto config = QCoro::waitFor(TerminalConfigService::create(*preferences, credentials));
    // The port is known only once the back end listens, so the address is made at run time. It is
    // stored after the configuration has been created.
    QCoro::waitFor(preferences->setString(QStringLiteral("pos_server_url"), test::loopbackApiUrl(port)));
    const auto sealer = QCoro::waitFor(PinSealer::fromCredentialStore(credentials));
    auto container = std::make_unique<ProviderContainer>();
    // The bindings and both overrides are complete before the first read from the container, the
    // catalogue load below.
    StartupObjects{*preferences, credentials, *config, *sealer}.bindInto(*container);
    container->overrideWithValue(connectivityClientProvider, connectivity);
    container->overrideWithValue(urlOpenerClientProvider, opener);
    // Waits for the menu, since the tapped tile is looked up in it further down.
    QCoro::waitFor(container->read(catalogProvider).loadCatalog());
    CartNotifier& cart = container->read(cartProvider);
    for (int line = 0; line < ticketLines; ++line) {
        // Open items, none of them the tapped one, so the first tap finds no line for it on the
        // ticket.
        cart.addCustomItem(std::nullopt, QStringLiteral("Open item %1").arg(line + 1), 1, 100 + line);
    }

    auto navigator = std::make_unique<Navigator>();
    AppTheme::light().apply(*navigator);
    navigator->resize(1280, 800);
    navigator->push(new PageRoute(makeRegisterScreen(*container)));
    navigator->show();
    // Lets pending layout and paint events run before the tiles are looked up and their positions
    // used.
    QApplication::processEvents();
    auto* tiles = navigator->findChild<CatalogTileView*>(QStringLiteral("catalogTiles"));
    QWidget* panel = navigator->findChild<QWidget*>(QStringLiteral("cartPanel"));
    // The cast is unchecked: it holds only while the view is given a CatalogTileModel directly,
    // with no proxy model between. A missing view counts as a missing row.
    const int row = tiles == nullptr ? -1 : rowOf(*static_cast<const CatalogTileModel*>(tiles->model()), tappedItem);
    if (row < 0 || panel == nullptr) {
        // The library allows leaving before the loop once the run is marked as skipped.
        loop.SkipWithError("the register shows no tile to tap or no ticket panel");
        return;
    }

    std::vector<qint64> samples;
    for (auto _ : loop) {
        QElapsedTimer timer;
        timer.start();
        tapRow(*tiles, row);
        // repaint() paints at once where update() would only queue a paint, so the sample ends
        // with the panel drawn.
        panel->repaint();
        samples.push_back(timer.nsecsElapsed());
        // Drains what the tap left queued, outside the sample, so that it does not slow the next
        // one.
        QApplication::processEvents();
    }
    bench::reportSamples(loop, std::move(samples), benchmark::kMillisecond);
    // The widgets go first, while the container they were built on still lives. The empty database
    // job is then waited for, so that jobs queued ahead of it end before the folder is removed.
    navigator.reset();
    QCoro::waitFor(
        container->read(localDatabaseServiceProvider).run(container->read(localDatabaseServiceProvider), [](Db&) {}));
}

// A fixed count keeps the library from calling the function repeatedly to find one, which would
// repeat the costly set-up.
BENCHMARK(BM_TileTapToRepaintedTicket)->Unit(benchmark::kMillisecond)->Iterations(bench::iterations(60));

} // namespace
