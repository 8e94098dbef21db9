/*
 * Finds the hosts of a subnet that accept a TCP connection and streams each one as a printer.
 * scanSubnet lists the addresses and gives them to a SubnetScan, whose _pump starts probes; a
 * probe that ends calls _probeEnded, which reports it and pumps again until nothing is left to
 * start or wait for. Scanner and scan share only the cancelled flag: the scan holds it, the
 * scanner watches it weakly.
 */
#include "pos/services/printer/discovery/subnet_scanner.h"

#include "core/utils/detached_task.h"
#include "pos/services/printer/discovery/tcp_ping_service.h"

#include <QDateTime>
#include <QDebug>
#include <QNetworkInterface>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <utility>

using namespace std::chrono_literals;

// Also the divisor of the progress in _probeEnded, so it has to match the number of hosts
// scanSubnet lists.
static constexpr int hostCount = 254;
static constexpr int maxProbesInFlight = 25;
// Bounds a whole scan: 254 silent hosts at 25 a time make 11 rounds, or about 2.75 s.
static constexpr auto probeTimeout = 250ms;
static const QString fallbackSubnet = QStringLiteral("192.168.0");

// 172.x is private only from 172.16 to 172.31; the rest of 172 is public.
static bool isPrivateAddress(const QString& text)
{
    if (text.startsWith(QStringLiteral("192.168.")) || text.startsWith(QStringLiteral("10."))) {
        return true;
    }
    if (!text.startsWith(QStringLiteral("172."))) {
        return false;
    }
    bool isNumber = false;
    const int second = text.section(QLatin1Char('.'), 1, 1).toInt(&isNumber);
    return isNumber && second >= 16 && second <= 31;
}

static QString baseOf(const QString& subnet)
{
    QString base = subnet.trimmed();
    // The host number is joined with a dot of its own, so "192.168.1." must become "192.168.1"
    // first.
    while (base.endsWith(QLatin1Char('.'))) {
        base.chop(1);
    }
    return base;
}

static DiscoveredPrinter printerAt(const QString& host, int port, qint64 latencyMs)
{
    DiscoveredPrinter printer;
    printer.id = QStringLiteral("%1:%2").arg(host).arg(port);
    printer.name = QStringLiteral("Thermal Printer (%1)").arg(host);
    printer.transport = PrinterTransportType::network;
    printer.ipAddress = host;
    printer.port = port;
    printer.paperWidth = PrinterPaperWidth::mm80;
    printer.isOnline = true;
    printer.latencyMs = latencyMs;
    printer.lastSeen = QDateTime::currentDateTime();
    return printer;
}

SubnetScanner::SubnetScanner(AddressLister addresses)
    : _addresses(std::move(addresses))
{
}

QList<QHostAddress> SubnetScanner::systemAddresses()
{
    QList<QHostAddress> addresses;
    for (const QNetworkInterface& networkInterface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry& entry : networkInterface.addressEntries()) {
            addresses.append(entry.ip());
        }
    }
    return addresses;
}

QString SubnetScanner::resolveActiveSubnet() const
{
    QList<QHostAddress> addresses;
    try {
        addresses = _addresses();
    } catch (const std::exception& error) {
        qWarning().noquote() << QStringLiteral("⚠️ [SubnetScanner]: listing the network interfaces failed: %1")
                                    .arg(QString::fromUtf8(error.what()));
        return fallbackSubnet;
    }
    for (const QHostAddress& address : addresses) {
        if (address.isLoopback() || address.isLinkLocal()) {
            continue;
        }
        const QString text = address.toString();
        const QStringList parts = text.split(QLatin1Char('.'));
        if (isPrivateAddress(text) && parts.size() == 4) {
            return parts.mid(0, 3).join(QLatin1Char('.'));
        }
    }
    return fallbackSubnet;
}

DiscoveredPrinterStreamPtr SubnetScanner::scanSubnet(const QString& subnet, int port)
{
    // Flags of scans that are gone are dropped at each start, so the list does not grow with every
    // scan.
    std::erase_if(_cancelledFlags, [](const std::weak_ptr<bool>& flag) { return flag.expired(); });
    auto cancelled = std::make_shared<bool>(false);
    _cancelledFlags.push_back(cancelled);
    const QString base = baseOf(subnet);
    QStringList hosts;
    for (int host = 1; host <= hostCount; ++host) {
        hosts.append(QStringLiteral("%1.%2").arg(base).arg(host));
    }
    return DiscoveredPrinterStreamPtr(new SubnetScan(hosts, port, std::move(cancelled)));
}

void SubnetScanner::cancel()
{
    for (const std::weak_ptr<bool>& flag : _cancelledFlags) {
        if (const std::shared_ptr<bool> cancelled = flag.lock()) {
            *cancelled = true;
        }
    }
}

SubnetScan::SubnetScan(QStringList hosts, int port, std::shared_ptr<bool> cancelled)
    : _hosts(std::move(hosts))
    , _port(port)
    , _cancelled(std::move(cancelled))
{
    // The first pump waits for the event loop, so the caller holds the stream before any probe
    // starts.
    QTimer::singleShot(0, this, &SubnetScan::_pump);
}

QCoro::Task<> SubnetScan::_probe(QPointer<SubnetScan> scan, QString host, int port)
{
    const PingResult answer = co_await TcpPingService::ping(host, port, probeTimeout);
    // The probe's frame can outlive the scan, which is why it is static and holds only a guarded
    // pointer across the wait.
    if (!scan) {
        co_return; // nobody listens any more
    }
    std::optional<DiscoveredPrinter> printer;
    if (answer.isSuccess) {
        printer = printerAt(host, port, answer.latencyMs.value_or(0));
    }
    scan->_probeEnded(printer);
}

// Runs at the start and after every probe. A probe that ends while probes are
// being started (a refusal can be immediate) leaves the starting to this loop.
void SubnetScan::_pump()
{
    if (_isPumping) {
        return;
    }
    _isPumping = true;
    while (!*_cancelled && _nextHost < _hosts.size() && _inFlight < maxProbesInFlight) {
        // Counted before the start, because a probe that ends at once has already lowered the
        // count when runDetached returns.
        ++_inFlight;
        runDetached(_probe(QPointer<SubnetScan>(this), _hosts.at(_nextHost++), _port), QStringLiteral("SubnetScanner"));
    }
    _isPumping = false;
    // A cancelled scan also waits for its running probes before it finishes; isFinished keeps a
    // later pump from finishing it twice.
    if ((*_cancelled || _nextHost == _hosts.size()) && _inFlight == 0 && !isFinished()) {
        _finish();
    }
}

void SubnetScan::_probeEnded(const std::optional<DiscoveredPrinter>& printer)
{
    --_inFlight;
    ++_completed;
    if (!*_cancelled) {
        // The host goes out before its progress step. When either call answers false, nothing of
        // the scan is touched afterwards.
        if (printer && !_deliver(*printer)) {
            return;
        }
        // Silent hosts count as well: 127 ended probes of 254 report 0.5.
        if (!_reportProgress(static_cast<double>(_completed) / hostCount)) {
            return;
        }
    }
    _pump();
}
