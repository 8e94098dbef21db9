/*
 * Puts a discovery service of the test's own into the terminal's provider container, one that
 * scans a loopback subnet on a single reserved port, and does so again after every
 * restartTerminal.
 */
#include "pos/presentation/screens/printers/printer_settings_fixture.h"

#include "pos/providers/printer_discovery_notifier.h"
#include "pos/providers/printer_topology_notifier.h"
#include "pos/services/printer/discovery/printer_discovery_service.h"

namespace test {

PrinterSettingsFixture::PrinterSettingsFixture()
{
    // Runs in the body, when the member initialisers have already settled _scanPort.
    _confineDiscovery();
}

QHostAddress PrinterSettingsFixture::scannedHost(int host)
{
    return QHostAddress(QStringLiteral("%1.%2").arg(scannedSubnet).arg(host));
}

PrinterTopologyNotifier& PrinterSettingsFixture::topology()
{
    return read(printerTopologyProvider);
}

PrinterDiscoveryNotifier& PrinterSettingsFixture::discovery()
{
    return read(printerDiscoveryProvider);
}

void PrinterSettingsFixture::restartTerminal()
{
    restart();
    // Repeated before a test can read discovery again, so the restarted terminal is confined too.
    _confineDiscovery();
}

void PrinterSettingsFixture::_confineDiscovery()
{
    // Copied to a local so that the factory keeps a plain number and no pointer to the fixture.
    const int port = _scanPort;
    container().overrideWith(printerDiscoveryServiceProvider, [port](ProviderContainer&) {
        // USB listings ask the print service only (the private scheduler of
        // scripts/test), never the machine's USB ports through the backend.
        UsbPrintSettings usb;
        usb.usbBackendProgram = QStringLiteral("/nonexistent/usb-backend");
        return std::make_unique<PrinterDiscoveryService>(PrinterDiscoverySettings{
            .resolveActiveSubnet = [] { return scannedSubnet; }, .scanPort = port, .usb = usb});
    });
}

} // namespace test
