/*
 * Sets up a terminal for the printing tests from real parts, with a fake back end, in-memory
 * credentials and a frozen clock at its edges. The constructor stores the pairing, then _start()
 * opens the preferences, builds the configuration and PIN sealer on them, binds these into a new
 * container and loads the staff. Tests reach the bound objects through read(), and a change of the
 * stored server address cuts off or restores the back end. restart() and the destructor first wait
 * for running work through _settle(), because that work uses objects the container owns.
 */
#include "pos/services/printer/dispatch/printing_fixture.h"

#include "core/config/app_env.h"
#include "core/storage/db.h"
#include "core/storage/local_database_service.h"
#include "pos/providers/auth_notifier.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/pos_settings_notifier.h"
#include "pos/providers/printer_discovery_notifier.h"
#include "pos/providers/printer_topology_notifier.h"
#include "pos/providers/startup_objects.h"
#include "pos/providers/storage_provider.h"
#include "pos/services/printer/discovery/printer_discovery_service.h"
#include "support/await.h"
#include "support/loopback.h"
#include "support/wait_until.h"

namespace test {

namespace {

const QString serverUrlKey = QStringLiteral("pos_server_url");

// The state is returned as a copy, so it stays usable after a restart. The notifier is held by
// reference and has to outlive the wait.
QCoro::Task<PrinterTopologyState> firstLoadOf(PrinterTopologyNotifier& notifier)
{
    co_await notifier.firstLoad();
    co_return notifier.state();
}

} // namespace

PrintingFixture::PrintingFixture()
    : _preferencesPath(_folder.path() + QStringLiteral("/config/preferences.ini"))
{
    // The device token goes to the credential store, while the tenant, location and terminal go to
    // the preferences below. All of it has to be in place before _start() builds the configuration
    // from both.
    await(_credentials.write(QStringLiteral("pos_device_token"), QStringLiteral("dvt_karahicorner_7f3a91c2")));
    _preferencesPlugin = std::make_unique<PreferencesPlugin>(_messenger, _preferencesPath);
    // A short-lived store that writes the pairing. _start() opens its own store over the same
    // backend and finds the values there. The plugin is created first because it serves the
    // messenger this backend talks through.
    const auto first = await(PreferencesStore::open(_preferencesBackend));
    await(first->setInt(QStringLiteral("pos_tenant_id"), 12));
    await(first->setString(QStringLiteral("pos_tenant_subdomain"), QStringLiteral("karahicorner")));
    await(first->setString(QStringLiteral("pos_tenant_host"), QStringLiteral("karahicorner.") + AppEnv::baseDomain()));
    await(first->setInt(QStringLiteral("pos_location_id"), 1));
    await(first->setString(QStringLiteral("pos_terminal_id"), QStringLiteral("1")));
    _start();
    // _config exists only after _start(), so the staff session is saved last. The loadStaff() in
    // _start() has therefore already run by the time this first session is stored.
    await(_config->saveStaffSession(
        {QStringLiteral("stf_token_bilal"), 7, QStringLiteral("Bilal Ahmed"), QStringLiteral("cashier")}));
}

PrintingFixture::~PrintingFixture()
{
    _settle();
    _container.reset();
}

// Work started by building a holder (the topology's first load, the sign-in
// state's first database reads) ends before the container that owns it goes.
void PrintingFixture::_settle()
{
    // find() may give null, unlike read(), so a topology that no test asked for is passed over
    // instead of being loaded just to be torn down.
    if (PrinterTopologyNotifier* topology = _container->find(printerTopologyProvider)) {
        await(firstLoadOf(*topology));
    }
    if (_container->find(localDatabaseServiceProvider) != nullptr) {
        // The job does no work of its own. Waiting for its result is what lets the database reads
        // started earlier come to an end.
        await(read(localDatabaseServiceProvider).run(read(localDatabaseServiceProvider), [](Db&) { return true; }));
    }
}

void PrintingFixture::_start()
{
    _preferences = await(PreferencesStore::open(_preferencesBackend));
    _config = await(TerminalConfigService::create(*_preferences, _credentials));
    // Set after the service cleaned the stored values: it keeps only an
    // override on the built-in back end's host.
    await(_preferences->setString(serverUrlKey, _backend.apiBaseUrl()));
    _sealer = await(PinSealer::fromCredentialStore(_credentials));
    _container = std::make_unique<ProviderContainer>();
    StartupObjects{*_preferences, _credentials, *_config, *_sealer}.bindInto(*_container);
    // Bound before the first read below, so that whatever the reads build gets the frozen time.
    _container->overrideWithValue<Clock>(clockProvider, _clock);
    // The branch settings follow the sign-in state's staff load, which brings
    // the bootstrap: printed documents are compared once it has arrived.
    read(posSettingsProvider);
    await(read(authProvider).loadStaff());
    _settle();
}

void PrintingFixture::restart()
{
    // Objects go in the reverse order of their building, users before what they use. The folder,
    // the credentials and the fake back end stay, so the pairing and any replies already set carry
    // over to the new start.
    _settle();
    _container.reset();
    _sealer.reset();
    _config.reset();
    _preferences.reset();
    // Reset on its own line because the assignment below would build the new plugin while the old
    // one was still attached to the same messenger and file.
    _preferencesPlugin.reset();
    _preferencesPlugin = std::make_unique<PreferencesPlugin>(_messenger, _preferencesPath);
    _start();
}

void PrintingFixture::disconnectBackend()
{
    // The fake back end keeps running with its replies and request log; just the stored address
    // changes, to a loopback port where nothing listens.
    await(_preferences->setString(serverUrlKey, loopbackApiUrl(closedPort())));
}

void PrintingFixture::reconnectBackend()
{
    await(_preferences->setString(serverUrlKey, _backend.apiBaseUrl()));
}

void PrintingFixture::setNetworkJobDeadline(NetworkJobDeadline deadline)
{
    // The deadline is captured by value because the factory runs later, when the discovery service
    // is first read.
    container().overrideWith(printerDiscoveryServiceProvider, [deadline](ProviderContainer&) {
        return std::make_unique<PrinterDiscoveryService>(PrinterDiscoverySettings{.networkJobDeadline = deadline});
    });
}

void PrintingFixture::serveTopology(const QList<DiscoveredPrinter>& printers, const Json& stations,
                                    const Json& terminalConfig)
{
    Json available = Json::array();
    for (const DiscoveredPrinter& printer : printers) {
        available.push_back(printerJson(printer));
    }
    _backend.setReply(QStringLiteral("GET"), QStringLiteral("/printers/topology"),
                      {200,
                       Json{{"success", true},
                            {"data",
                             Json{{"available_printers", available},
                                  {"prep_stations", stations},
                                  {"terminal_config", terminalConfig}}}}});
}

QStringList PrintingFixture::takeRequestLog()
{
    QStringList log;
    for (const RecordedRequest& request : _backend.requests()) {
        // The common prefix is cut off by its length: "/api/pos/v1/printers/topology" is logged as
        // "GET /printers/topology".
        log.append(request.method + QLatin1Char(' ') + request.path.mid(QStringLiteral("/api/pos/v1").size()));
    }
    _backend.clearRequests();
    return log;
}

PrinterTopologyState PrintingFixture::loadedTopology()
{
    return await(firstLoadOf(read(printerTopologyProvider)));
}

DiscoveredPrinter PrintingFixture::branchPrinter(qint64 id, const QString& name, quint16 port, PrinterPaperWidth width)
{
    DiscoveredPrinter printer;
    // The same number serves as text and as server id: 7 gives id "7" and serverId 7, which
    // printerJson() writes out as a number.
    printer.id = QString::number(id);
    printer.serverId = id;
    printer.name = name;
    printer.transport = PrinterTransportType::network;
    printer.ipAddress = QStringLiteral("127.0.0.1");
    printer.port = port;
    printer.paperWidth = width;
    printer.isSaved = true;
    printer.isOnline = true;
    return printer;
}

QList<QByteArray> PrintingFixture::jobsOf(const CapturePrinter& printer, qsizetype count)
{
    // A wait that runs out records a failure but still returns, so the list can be shorter than
    // `count`. It can also be longer, when more jobs have finished.
    EXPECT_TRUE(
        waitUntil(&printer, &CapturePrinter::jobFinished, [&printer, count] { return printer.jobs().size() >= count; }))
        << "the printer finished " << printer.jobs().size() << " of " << count << " jobs";
    return printer.jobs();
}

Json PrintingFixture::printerJson(const DiscoveredPrinter& printer)
{
    // With a server id, both "id" and "server_id" carry that number. Without one, "id" is the
    // printer's own text id and "server_id" is left out.
    Json json = {{"id", printer.serverId ? Json(*printer.serverId) : Json(printer.id.toStdString())},
                 {"name", printer.name.toStdString()},
                 {"transport", printer.transport.wireValue().toStdString()},
                 {"ip_address", printer.ipAddress.toStdString()},
                 {"port", printer.port},
                 {"paper_width_cols", printer.paperWidth.columns()}};
    if (printer.serverId) {
        json["server_id"] = *printer.serverId;
    }
    return json;
}

} // namespace test
