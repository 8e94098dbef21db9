#pragma once

#include "pos/services/printer/dispatch/printing_fixture.h"
#include "support/loopback_sockets.h"

#include <QHostAddress>

class PrinterDiscoveryNotifier;
class PrinterTopologyNotifier;

namespace test {

// The printer settings over real parts: the printing fixture's terminal, with
// discovery confined to 127.0.0.0/24 on a port of the test's own, so nothing
// here reaches the machine's network.
class PrinterSettingsFixture : public PrintingFixture {
protected:
    static inline const QString scannedSubnet = QStringLiteral("127.0.0");

    PrinterSettingsFixture();

    static QHostAddress scannedHost(int host);

    PrinterTopologyNotifier& topology();
    PrinterDiscoveryNotifier& discovery();
    // As PrintingFixture::restart, discovery kept on loopback.
    void restartTerminal();

    const RefusingPort _scanPortHeld = portWithoutWildcardListener(scannedHost(254));
    const quint16 _scanPort = _scanPortHeld.port();

private:
    void _confineDiscovery();
};

} // namespace test
