#pragma once

#include "pos/services/printer/discovery/discovered_printer_stream.h"
#include "pos/services/printer/discovery/subnet_scanner.h"
#include "pos/services/printer/drivers/network_job_deadline.h"
#include "pos/services/printer/drivers/usb_print_settings.h"
#include "pos/services/printer/models/ping_result.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class PrinterTransportAdapter;

// Where discovery looks, which programs it runs and how long a network
// printer may take over a job. Tests pass their own subnet and port, so they
// never scan a subnet read from the machine.
struct PrinterDiscoverySettings {
    std::function<QString()> resolveActiveSubnet = [] { return SubnetScanner().resolveActiveSubnet(); };
    int scanPort = SubnetScanner::printerPort;
    UsbPrintSettings usb = {};
    NetworkJobDeadline networkJobDeadline = {};
};

// The one owner of the printer transports and of the subnet scanner, for the
// discovery screen and the print dispatcher alike. Every connect–send–
// disconnect sequence gets a driver of its own, so jobs to different printers
// never write into each other's connection.
class PrinterDiscoveryService {
public:
    explicit PrinterDiscoveryService(PrinterDiscoverySettings settings = {});

    QString resolveActiveSubnet() const;
    int scanPort() const;
    DiscoveredPrinterStreamPtr scanSubnet(const QString& subnet);
    void cancelScan();
    // USB printers the print service lists; any other transport lists none.
    // Ends quietly when listing fails.
    DiscoveredPrinterStreamPtr scanHardwarePrinters(PrinterTransportType transport) const;

    // Never fails: every problem is a failed result.
    QCoro::Task<PingResult> pingPrinter(DiscoveredPrinter printer) const;
    // Print the diagnostic slip or fire the drawer pulse. A connect that fails
    // passes its own error on; a driver that answers "not connected" fails
    // with "Could not connect to <name> via <transport>".
    QCoro::Task<> sendTestSlip(DiscoveredPrinter printer) const;
    QCoro::Task<> kickCashDrawer(DiscoveredPrinter printer) const;

    // A new driver for one connect–send–disconnect sequence.
    std::unique_ptr<PrinterTransportAdapter> createDriver(PrinterTransportType transport) const;

private:
    QCoro::Task<PingResult> _pingUsb(DiscoveredPrinter printer) const;
    QCoro::Task<> _sendDocument(DiscoveredPrinter printer, QByteArray bytes) const;

    const PrinterDiscoverySettings _settings;
    SubnetScanner _scanner;
};
