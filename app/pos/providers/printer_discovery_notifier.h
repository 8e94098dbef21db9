#pragma once

#include "core/state/notifier.h"
#include "core/state/provider.h"
#include "pos/services/printer/discovery/discovered_printer_stream.h"
#include "pos/services/printer/models/discovered_printer.h"
#include "pos/services/printer/models/ping_result.h"
#include "pos/services/printer/printer_local_storage.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class PrinterDiscoveryService;

// What the printer settings' scanner tab shows. Deliberately without
// operator==: printers compare by id alone, so a printer that went offline
// would compare equal and never be published.
struct PrinterDiscoveryState {
    bool isScanning = false;
    double scanProgress = 0.0; // hosts probed by a network scan, 0 to 1
    QString activeSubnet = QStringLiteral("192.168.0");
    QList<DiscoveredPrinter> discoveredPrinters;    // by the current or last scan, in the order found
    QList<DiscoveredPrinter> savedPrinters;         // as last loaded
    std::optional<QString> activeOperationEndpoint; // the printer a ping or test is running on
    std::optional<QString> statusMessage;
    std::optional<QString> errorMessage;
    PrinterPaperWidth defaultPaperWidth = PrinterPaperWidth::mm80; // for printers found or saved, and test slips
    PrinterTransportType selectedTransport = PrinterTransportType::network;
};

// Runs network scans and USB listings, keeps the printers found and the saved
// ones, and runs ping, test slip and drawer pulse on one printer. Failures
// become texts in the state; nothing escapes. After dispose every late result
// is dropped.
class PrinterDiscoveryNotifier : public Notifier<PrinterDiscoveryState> {
public:
    // `service` and the store behind `storage` must outlive the notifier.
    PrinterDiscoveryNotifier(PrinterDiscoveryService& service, PrinterLocalStorage storage, QObject* parent = nullptr);
    ~PrinterDiscoveryNotifier() override;

    // The subnet to scan and the saved printers.
    QCoro::Task<> init();

    void startScan();
    void stopScan();
    void setSelectedTransport(PrinterTransportType transport);
    void setPaperWidth(PrinterPaperWidth width);

    QCoro::Task<> savePrinter(DiscoveredPrinter printer);
    QCoro::Task<> removeSavedPrinter(QString id);

    QCoro::Task<PingResult> ping(DiscoveredPrinter printer);
    QCoro::Task<bool> sendTestPrint(DiscoveredPrinter printer);
    QCoro::Task<bool> kickDrawer(DiscoveredPrinter printer);

    void dispose();

private:
    enum class HardwareTest { testSlip, drawerPulse };

    void _subscribe(DiscoveredPrinterStreamPtr stream, bool isUsbListing);
    void _onPrinterFound(const DiscoveredPrinter& printer, bool isUsbListing);
    void _onProgress(double fraction);
    void _onScanFinished();
    void _dropSubscription();
    QCoro::Task<bool> _runHardwareTest(DiscoveredPrinter printer, HardwareTest test);

    PrinterDiscoveryService& _service;
    PrinterLocalStorage _storage;
    DiscoveredPrinterStreamPtr _subscription;
    bool _isDisposed = false;
};

// The one discovery service: transports, scanner and print-service programs.
extern const Provider<PrinterDiscoveryService> printerDiscoveryServiceProvider;
// The scanner tab's state; init starts when it is built.
extern const Provider<PrinterDiscoveryNotifier> printerDiscoveryProvider;
