#pragma once

#include "pos/services/printer/discovery/discovered_printer_stream.h"

#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Finds network printers by trying a raw TCP connection to every host of a /24
// subnet, at most 25 at a time.
class SubnetScanner {
public:
    static constexpr int printerPort = 9100;

    // The terminal's addresses, interface by interface, in the system's order.
    using AddressLister = std::function<QList<QHostAddress>()>;

    explicit SubnetScanner(AddressLister addresses = systemAddresses);

    static QList<QHostAddress> systemAddresses();

    // The first three parts of the first private IPv4 address (192.168.x.x,
    // 10.x.x.x, or 172.16.0.0 to 172.31.255.255), else "192.168.0". Loopback and
    // link-local addresses are passed over. Never fails.
    QString resolveActiveSubnet() const;

    // Probes hosts 1 to 254 of `subnet` ("192.168.1", blanks and trailing dots
    // allowed) on `port`. Each scan has a cancelled flag of its own: `cancel`
    // stops every scan started before it, and a later scan never revives them.
    DiscoveredPrinterStreamPtr scanSubnet(const QString& subnet, int port = printerPort);
    void cancel();

private:
    AddressLister _addresses;
    std::vector<std::weak_ptr<bool>> _cancelledFlags; // of the scans started so far
};

// One scan in progress: its pump keeps up to 25 probes in flight, delivers
// every host that answers and reports progress once per probe.
class SubnetScan : public DiscoveredPrinterStream {
public:
    SubnetScan(QStringList hosts, int port, std::shared_ptr<bool> cancelled);

private:
    static QCoro::Task<> _probe(QPointer<SubnetScan> scan, QString host, int port);
    void _pump();
    void _probeEnded(const std::optional<DiscoveredPrinter>& printer);

    const QStringList _hosts;
    const int _port;
    const std::shared_ptr<bool> _cancelled;
    qsizetype _nextHost = 0;
    int _inFlight = 0;
    int _completed = 0;
    bool _isPumping = false;
};
