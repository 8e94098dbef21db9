/*
 * Makes the pictures of the printer settings sheet in its different states. Each page is a name
 * with a builder that runs later, given a theme and a window size. The builder creates a
 * PrinterSession, whose constructor waits for discovery, catalogue and topology to load, lends the
 * session's notifiers to the sheet, and then applies the page's setup in a fixed order: tab,
 * discovery state, clicks, picker. The sheet refers to objects inside the session, so the session
 * belongs to the `sessions` object and must outlive the navigator the builder returns.
 */
#include "printer_pages.h"

#include "sheet_terminal.h"

#include "core/api/api_client.h"
#include "core/api/api_exception.h"
#include "core/controls/kestro_text_field.h"
#include "core/state/provider_container.h"
#include "core/utils/clock.h"
#include "pos/presentation/screens/printers/printer_settings_sheet.h"
#include "pos/presentation/screens/printers/station_category_picker_modal.h"
#include "pos/providers/catalog_notifier.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/printer_discovery_notifier.h"
#include "pos/providers/printer_topology_notifier.h"
#include "pos/providers/repository_providers.h"
#include "pos/services/printer/discovery/printer_discovery_service.h"
#include "ui/dialog_route.h"
#include "ui/navigator.h"
#include "ui/page_route.h"
#include "ui/sheet_route.h"

#include <QAbstractButton>
#include <QLineEdit>

namespace {

// Taller than a counter screen, so that one picture shows the lists below the controls.

Json printerJson(qint64 id, const char* name, int port, int columns)
{
    return Json{{"id", id},
                {"server_id", id},
                {"name", name},
                {"transport", "network"},
                {"ip_address", "127.0.0.1"},
                {"port", port},
                {"paper_width_cols", columns}};
}

Json topology(const char* routingMode)
{
    // The lambda is called on the spot and only serves to give each argument its key. Categories
    // 1, 2 and 3 must carry the names catalog() gives those ids, as nothing here checks one
    // against the other.
    const Json station = [](qint64 id, const char* name, qint64 printerId, bool isDefault, Json ids, Json names) {
        return Json{{"id", id},
                    {"name", name},
                    {"printer_id", printerId},
                    {"is_default", isDefault},
                    {"category_ids", ids},
                    {"category_names", names}};
    }(1, "Hot Kitchen", 12, true, {1, 2, 3}, {"Karahi & Handi", "BBQ", "Breads"});
    // The ids have to agree across the three parts: the cashier uses printer 11, station 1 and the
    // base kitchen use 12, station 2 uses 13. Station 2 leaves out is_default and both category
    // lists, so a station with those keys absent is covered too. Only the routing mode differs
    // between pages.
    return Json{{"available_printers",
                 Json::array({printerJson(11, "Counter Receipt", 9101, 48), printerJson(12, "Hot Kitchen", 9102, 48),
                              printerJson(13, "Drinks Bar", 9103, 32)})},
                {"prep_stations", Json::array({station, Json{{"id", 2}, {"name", "Drinks Bar"}, {"printer_id", 13}}})},
                {"terminal_config",
                 {{"cashier_printer_id", 11},
                  {"open_cash_drawer_on_cash", true},
                  {"kitchen_routing_mode", routingMode},
                  {"base_kitchen_printer_id", 12},
                  {"station_printers", {{"station_1", 12}}}}}};
}

Json catalog()
{
    // Ids run from 1 and priorities from 0, so index 3 becomes Drinks with id 4 and priority 3.
    // The station in topology() and the picker in printerPage() refer to these ids.
    Json categories = Json::array();
    const char* names[] = {"Karahi & Handi", "BBQ", "Breads", "Drinks", "Desserts"};
    for (int index = 0; index < 5; ++index) {
        categories.push_back({{"id", index + 1}, {"name", names[index]}, {"priority", index}});
    }
    return Json{{"categories", categories}, {"menus", Json::array()}};
}

// A back end that answers the branch's printers and catalogue and refuses
// everything else at once, as a dropped connection.
class PrinterSheetApi : public ApiClient {
public:
    explicit PrinterSheetApi(const char* routingMode)
        : _topology(topology(routingMode))
    {
    }

    QCoro::Task<Json> send(ApiRequest request) override
    {
        if (request.method == QStringLiteral("GET") && request.path == QStringLiteral("/printers/topology")) {
            co_return Json{{"success", true}, {"data", _topology}};
        }
        if (request.method == QStringLiteral("GET") && request.path == QStringLiteral("/catalog")) {
            co_return Json{{"success", true}, {"data", catalog()}};
        }
        HttpFailure failure;
        failure.kind = HttpFailureKind::connectionFailed;
        throw ApiException::fromHttpError(failure);
    }

private:
    Json _topology;
};

// The discovery holder with the state a page shows set from outside.
class ShownDiscovery : public PrinterDiscoveryNotifier {
public:
    using PrinterDiscoveryNotifier::PrinterDiscoveryNotifier;

    void show(PrinterDiscoveryState state) { setState(std::move(state)); }
};

DiscoveredPrinter found(const QString& host, const char* name, std::optional<qint64> latencyMs, bool isOnline)
{
    DiscoveredPrinter printer;
    printer.id = QStringLiteral("%1:9100").arg(host);
    printer.name = QString::fromUtf8(name);
    printer.ipAddress = host;
    printer.port = 9100;
    printer.latencyMs = latencyMs;
    printer.isOnline = isOnline;
    return printer;
}

// A USB printer has no network endpoint: the port is 0 and the address field holds the name
// POS-58, which also ends the id.
DiscoveredPrinter usbPrinter(bool isShared)
{
    DiscoveredPrinter printer;
    printer.id = QStringLiteral("usb_POS-58");
    printer.name = QStringLiteral("POS-58 Thermal");
    printer.transport = PrinterTransportType::usb;
    printer.ipAddress = QStringLiteral("POS-58");
    printer.port = 0;
    printer.paperWidth = PrinterPaperWidth::mm58;
    printer.isShared = isShared;
    printer.isSaved = true;
    printer.isOnline = true;
    return printer;
}

// One terminal for one page: its roles and catalogue from the stand-in back
// end, its discovery confined to loopback and never started.
class PrinterSession : public QObject {
public:
    PrinterSession(const char* routingMode, QObject* owner)
        : QObject(owner)
        , _api(routingMode)
        , _terminal(Json{{"pos_tenant_id", 12},
                         {"pos_tenant_subdomain", "karahicorner"},
                         {"pos_location_id", 1},
                         {"pos_terminal_id", "1"}},
                    _api)
    {
        // The override has to be in place before the first read of the service just below; that
        // read then gets a service whose active subnet is fixed at 127.0.0.
        _container.overrideWith(printerDiscoveryServiceProvider, [](ProviderContainer&) {
            return std::make_unique<PrinterDiscoveryService>(
                PrinterDiscoverySettings{.resolveActiveSubnet = [] { return QStringLiteral("127.0.0"); }});
        });
        _discovery = std::make_unique<ShownDiscovery>(_container.read(printerDiscoveryServiceProvider),
                                                      PrinterLocalStorage(_terminal.preferences()));
        // Each waitFor() blocks until its load is done, so the sheet is built on loaded holders
        // and no picture catches a page halfway.
        QCoro::waitFor(_discovery->init());
        QCoro::waitFor(_container.read(catalogProvider).loadCatalog());
        PrinterTopologyNotifier& roles = _container.read(printerTopologyProvider);
        QCoro::waitFor(firstLoadOf(roles));
    }

    void show(PrinterDiscoveryState state) { _discovery->show(std::move(state)); }

    PrinterSettingsSheet::Holders holders()
    {
        return {*_discovery, _container.read(printerTopologyProvider), _container.read(catalogProvider), _clock};
    }

private:
    static QCoro::Task<> firstLoadOf(PrinterTopologyNotifier& roles) { co_await roles.firstLoad(); }

    // Order matters: the terminal is built on _api, _container is taken from the terminal, and
    // _discovery reads from the container. Destruction runs the other way, so _discovery goes
    // while the service it uses still exists.
    PrinterSheetApi _api;
    SheetTerminal _terminal;
    ProviderContainer& _container = _terminal.container();
    std::unique_ptr<ShownDiscovery> _discovery;
    const SystemClock _clock;
};

// What sets one page apart from the default, which is the roles tab with station routing. An empty
// function skips its step. Designated initialisers must name the fields in this order, so a new
// field's place matters to the list in all().
struct PageSetup {
    const char* routingMode = "multi";
    bool isScannerTab = false;
    std::function<PrinterDiscoveryState(PrinterDiscoveryState)> discovery = {};
    std::function<void(QWidget& sheet)> touch = {};
    bool opensPicker = false;
};

SheetPage printerPage(QObject* sessions, const char* name, PageSetup setup)
{
    return {QString::fromLatin1(name),
            [sessions, setup](const AppTheme& theme, QSize window) -> std::unique_ptr<QWidget> {
                auto* session = new PrinterSession(setup.routingMode, sessions);
                auto navigator = std::make_unique<Navigator>();
                auto* backdrop = new QWidget();
                backdrop->setAutoFillBackground(true);
                navigator->push(new PageRoute(backdrop));
                navigator->resize(window);
                theme.apply(*navigator);
                auto* sheet = new PrinterSettingsSheet(session->holders());
                navigator->push(new SheetRoute(sheet));
                // findChild() gives null for an unknown name, so this name must match the tab
                // button's in the sheet. The tab is chosen before the clicks in `touch`, which
                // look for controls of their own.
                if (setup.isScannerTab) {
                    sheet->findChild<QAbstractButton*>(QStringLiteral("hardwareScannerTab"))->click();
                }
                // The function gets the state left by init(), so fields it does not set keep their
                // loaded values.
                if (setup.discovery) {
                    session->show(setup.discovery(session->holders().discovery.state()));
                }
                if (setup.touch) {
                    setup.touch(*sheet);
                }
                // Categories 4 and 3 are Drinks and Breads in catalog(); Breads is also on the Hot
                // Kitchen station's list in topology(). The callback drops the choice, since
                // nothing is saved from a picture.
                if (setup.opensPicker) {
                    navigator->push(new DialogRoute(new StationCategoryPickerModal(
                        session->holders().catalog, {4, 3}, [](QList<qint64>) {}, QStringLiteral("Drinks Bar"))));
                }
                return navigator;
            }};
}

PrinterDiscoveryState withFoundPrinters(PrinterDiscoveryState state)
{
    // Two saved printers, one network and one shared USB, stand beside three found ones: a quick
    // one, one with a long name and no latency, and one offline at 2500 ms. The count in the
    // status text is written by hand and must follow the discovered list.
    DiscoveredPrinter saved = found(QStringLiteral("127.0.0.40"), "Patio Printer", 18, true);
    saved.isSaved = true;
    state.savedPrinters = {saved, usbPrinter(true)};
    state.discoveredPrinters = {
        found(QStringLiteral("127.0.0.7"), "Bar Printer", 12, true),
        found(QStringLiteral("127.0.0.200"), "Kitchen Printer (Epsilon TM-T20 with a long name)", std::nullopt, true),
        found(QStringLiteral("127.0.0.41"), "Back Office", 2500, false)};
    state.statusMessage = QStringLiteral("Scan complete. Found 3 printer(s).");
    return state;
}

PrinterDiscoveryState scanning(PrinterDiscoveryState state)
{
    // One printer is already listed while the scan still runs, and a print error is set beside the
    // scan's status, so both messages have to fit.
    state.isScanning = true;
    state.scanProgress = 0.379;
    state.discoveredPrinters = {found(QStringLiteral("127.0.0.7"), "Bar Printer", 9, true)};
    state.statusMessage = QStringLiteral("Scanning 127.0.0.1-254 on Port 9100...");
    state.errorMessage = QStringLiteral("Print failed: Connection refused");
    return state;
}

PrinterDiscoveryState usbTransport(PrinterDiscoveryState state)
{
    state.selectedTransport = PrinterTransportType::usb;
    state.defaultPaperWidth = PrinterPaperWidth::mm58;
    return state;
}

PrinterDiscoveryState usbDetecting(PrinterDiscoveryState state)
{
    state = usbTransport(std::move(state));
    state.isScanning = true;
    state.statusMessage = QStringLiteral("Detecting USB connected thermal printers...");
    return state;
}

PrinterDiscoveryState manualBusy(PrinterDiscoveryState state)
{
    state.activeOperationEndpoint = QStringLiteral("127.0.0.201:9100");
    state.statusMessage = QStringLiteral("Printing test slip to 127.0.0.201:9100...");
    return state;
}

void openGuide(QWidget& sheet)
{
    // Runs after the busy state is shown, so the card opens with an operation already under way.
    sheet.findChild<QAbstractButton*>(QStringLiteral("manualPairingHeader"))->click();
}

} // namespace

QList<SheetPage> PrinterPages::all(QObject& sessions)
{
    // Only builders are made here; no session exists until a page is drawn. An empty setup gives
    // the roles tab with station routing, and the picker page opens over that same tab.
    return {
        printerPage(&sessions, "printer_roles_stations", {}),
        printerPage(&sessions, "printer_roles_single", {.routingMode = "single"}),
        printerPage(&sessions, "printer_scanner_idle", {.isScannerTab = true}),
        printerPage(&sessions, "printer_scanner_found", {.isScannerTab = true, .discovery = withFoundPrinters}),
        printerPage(&sessions, "printer_scanner_scanning", {.isScannerTab = true, .discovery = scanning}),
        printerPage(&sessions, "printer_scanner_usb", {.isScannerTab = true, .discovery = usbTransport}),
        printerPage(&sessions, "printer_scanner_usb_detecting", {.isScannerTab = true, .discovery = usbDetecting}),
        printerPage(&sessions, "printer_manual_busy",
                    {.isScannerTab = true, .discovery = manualBusy, .touch = openGuide}),
        printerPage(&sessions, "printer_category_picker", {.opensPicker = true}),
    };
}
