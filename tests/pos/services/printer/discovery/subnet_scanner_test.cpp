/*
 * Tests the subnet scan, the choice of the subnet to scan and the single TCP ping beneath such
 * probing. Scans run against real loopback sockets: some hosts capture connections, some hold them
 * open until the time-out, and the others refuse at once, which makes timing and probe counts
 * observable. A ScanRecorder gathers the results and the progress of each scan. The subnet choice
 * is tested apart from the machine by passing the scanner a function that supplies the addresses.
 */
#include "pos/services/printer/discovery/subnet_scanner.h"

#include "pos/repositories/param_case_name.h"
#include "pos/services/printer/discovery/scan_recorder.h"
#include "pos/services/printer/discovery/tcp_ping_service.h"
#include "support/await.h"
#include "support/capture_printer.h"
#include "support/loopback_sockets.h"
#include "support/next_turn.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

using namespace std::chrono_literals;

// Scans run on 127.0.0.0/24 only, on a port where nothing listens on the
// wildcard address, so the only hosts that answer are the test's own.
namespace {

const QString loopbackSubnet = QStringLiteral("127.0.0");

QHostAddress loopbackHost(int host)
{
    return QHostAddress(QStringLiteral("127.0.0.%1").arg(host));
}

// The port is picked anew for each test and shared by all hosts, so a test decides which hosts
// answer by opening listeners on that port at their addresses.
class SubnetScannerTest : public ::testing::Test {
protected:
    // Connects held open on hosts 1 to 25: a probe there ends only at its time-out.
    void holdOpenTheFirst25Hosts()
    {
        for (int host = 1; host <= 25; ++host) {
            _heldOpen.push_back(std::make_unique<test::FullBacklogListener>(loopbackHost(host), _port));
        }
    }

    // Kept for the whole test so that the port stays reserved, and declared before _port, which is
    // read from it.
    const test::RefusingPort _portHeld = test::portWithoutWildcardListener(loopbackHost(254));
    const quint16 _port = _portHeld.port();
    SubnetScanner _scanner;
    std::vector<std::unique_ptr<test::FullBacklogListener>> _heldOpen;
};

// The subnet is passed with spaces and a trailing dot, which the scanner must strip before it
// builds addresses such as 127.0.0.7.
TEST_F(SubnetScannerTest, FindsExactlyTheHostsThatAnswerAndReportsEveryProbe)
{
    test::CapturePrinter bar(loopbackHost(7), _port);
    test::CapturePrinter kitchen(loopbackHost(200), _port);

    const DiscoveredPrinterStreamPtr scan = _scanner.scanSubnet(" 127.0.0. ", _port);
    test::ScanRecorder recorder(*scan);
    ASSERT_TRUE(recorder.waitForFinish());

    ASSERT_EQ(recorder.printers.size(), 2);
    for (int index = 0; index < 2; ++index) {
        const DiscoveredPrinter& printer = recorder.printers[index];
        // The printers are expected in host order, 7 before 200. At most 25 probes run at once, so
        // host 200 is tried only after at least 175 of the 199 before it have ended.
        const QString address = QStringLiteral("127.0.0.%1").arg(index == 0 ? 7 : 200);
        EXPECT_EQ(printer.id, QStringLiteral("%1:%2").arg(address).arg(_port));
        EXPECT_EQ(printer.name, QStringLiteral("Thermal Printer (%1)").arg(address));
        EXPECT_EQ(printer.ipAddress, address);
        EXPECT_EQ(printer.port, _port);
        EXPECT_EQ(printer.transport, PrinterTransportType::network);
        EXPECT_EQ(printer.paperWidth, PrinterPaperWidth::mm80);
        EXPECT_TRUE(printer.isOnline);
        EXPECT_TRUE(printer.latencyMs.has_value());
        EXPECT_TRUE(printer.lastSeen.has_value());
        EXPECT_FALSE(printer.isSaved);
        EXPECT_FALSE(printer.serverId.has_value());
    }
    // Every probe reports progress, whether or not a printer answered, so two finds still give 254
    // reports.
    ASSERT_EQ(recorder.progress.size(), 254);
    EXPECT_TRUE(std::is_sorted(recorder.progress.cbegin(), recorder.progress.cend()));
    // Exact comparison of doubles holds here: the first value is the same division, and 254 / 254
    // is exactly 1.
    EXPECT_EQ(recorder.progress.first(), 1.0 / 254);
    EXPECT_EQ(recorder.progress.last(), 1.0);
}

TEST_F(SubnetScannerTest, NoMoreThan25ProbesAreEverInFlight)
{
    holdOpenTheFirst25Hosts();
    const auto start = test::CaptureClock::now();

    const DiscoveredPrinterStreamPtr scan = _scanner.scanSubnet(loopbackSubnet, _port);
    test::ScanRecorder recorder(*scan);
    ASSERT_TRUE(recorder.waitForFinish());

    // Hosts 1 to 25 hold their probes for the 250 ms time-out; a 26th probe in
    // flight would be refused at once and report progress long before.
    ASSERT_EQ(recorder.progress.size(), 254);
    // The bound lies 10 ms below the time-out, leaving room for a timer that fires slightly early.
    EXPECT_GE(recorder.progressTimes.first() - start, 240ms);
    EXPECT_TRUE(recorder.printers.isEmpty());
}

// The held hosts use up all 25 places, so the first scan cannot get to host 30 before it is
// cancelled. Any connection seen there must come from the second scan.
TEST_F(SubnetScannerTest, ACancelledScanReportsNothingMoreEvenWhenANewScanStarts)
{
    holdOpenTheFirst25Hosts();
    test::CapturePrinter printer(loopbackHost(30), _port);

    const DiscoveredPrinterStreamPtr first = _scanner.scanSubnet(loopbackSubnet, _port);
    test::ScanRecorder firstRecorder(*first);
    test::runPostedEvents(); // the scan starts its first 25 probes
    _scanner.cancel();
    const DiscoveredPrinterStreamPtr second = _scanner.scanSubnet(loopbackSubnet, _port);
    test::ScanRecorder secondRecorder(*second);

    // The second scan has to sit through the same 250 ms time-outs, which gives the first scan's
    // abandoned probes time to end and report if they wrongly still could.
    ASSERT_TRUE(secondRecorder.waitForFinish());
    // A cancelled stream must still signal that it finished, or whoever waits for it would never
    // be released.
    ASSERT_TRUE(firstRecorder.waitForFinish());
    EXPECT_TRUE(firstRecorder.printers.isEmpty());
    EXPECT_TRUE(firstRecorder.progress.isEmpty());
    ASSERT_EQ(secondRecorder.printers.size(), 1);
    EXPECT_EQ(secondRecorder.printers.first().ipAddress, "127.0.0.30");
    EXPECT_EQ(secondRecorder.progress.size(), 254);
    EXPECT_EQ(printer.connections().size(), 1) << "only the second scan reached host 30";
}

// The terminal's addresses, in the system's order, and the subnet they give.
struct SubnetCase {
    const char* name;
    QList<QString> addresses;
    QString expected;

    // GoogleTest finds this function through the type and prints the row's name instead of its raw
    // bytes.
    friend void PrintTo(const SubnetCase& example, std::ostream* out) { *out << example.name; }
};

class ActiveSubnet : public ::testing::TestWithParam<SubnetCase> { };

TEST_P(ActiveSubnet, IsTheFirstPrivateAddress)
{
    QList<QHostAddress> addresses;
    for (const QString& text : GetParam().addresses) {
        addresses.append(QHostAddress(text));
    }
    // The list is copied into the function, which takes the place of the system's own addresses.
    const SubnetScanner scanner([addresses] { return addresses; });

    EXPECT_EQ(scanner.resolveActiveSubnet(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, ActiveSubnet,
    ::testing::Values(
        SubnetCase{"loopback and link local are passed over", {"127.0.0.1", "169.254.10.2", "10.1.2.3"}, "10.1.2"},
        SubnetCase{"the first private address wins", {"8.8.4.4", "192.168.7.20", "10.0.0.5"}, "192.168.7"},
        SubnetCase{"IPv6 addresses are passed over", {"fe80::1", "2001:db8::5", "10.9.8.7"}, "10.9.8"},
        SubnetCase{"172.16 to 172.31 are private", {"172.31.4.9"}, "172.31.4"},
        SubnetCase{"the rest of 172 is public", {"172.15.0.2", "172.32.1.1", "172.217.3.4"}, "192.168.0"},
        SubnetCase{"only public addresses", {"8.8.4.4"}, "192.168.0"}, SubnetCase{"no addresses", {}, "192.168.0"}),
    test::paramCaseName<SubnetCase>);

TEST(SubnetScanner, AFailedInterfaceListingFallsBackToTheDefaultSubnet)
{
    // The return type is spelled out because the body only throws; it would otherwise be deduced
    // as void and not fit a function that returns addresses.
    const SubnetScanner scanner([]() -> QList<QHostAddress> { throw std::runtime_error("no interfaces"); });

    EXPECT_EQ(scanner.resolveActiveSubnet(), "192.168.0");
}

// How a ping ends for a port that answers, refuses or never answers.
struct PingCase {
    const char* name;
    enum class Peer { listening, refusing, heldOpen } peer;
    bool isSuccess;
    // Only a part of the message is compared, and only for pings that fail.
    QString errorContains;
    // The least time the ping may report: 0 where the peer answers or refuses at once, 1450 where
    // only the time-out ends it.
    qint64 minimumMs;

    friend void PrintTo(const PingCase& example, std::ostream* out) { *out << example.name; }
};

class Ping : public ::testing::TestWithParam<PingCase> { };

TEST_P(Ping, AnswersWithTheOutcomeAndTheTimeItTook)
{
    const PingCase& example = GetParam();
    // All three peers exist in each case, and the row decides which port is pinged.
    test::CapturePrinter listening;
    const test::RefusingPort refusing;
    const test::FullBacklogListener heldOpen;
    const quint16 port = example.peer == PingCase::Peer::listening ? listening.port()
        : example.peer == PingCase::Peer::refusing                 ? refusing.port()
                                                                   : heldOpen.port();

    const PingResult result = test::await(TcpPingService::ping(" 127.0.0.1 ", port));

    EXPECT_EQ(result.isSuccess, example.isSuccess);
    // A failed ping reports its time too, so this check comes before the split into success and
    // failure.
    ASSERT_TRUE(result.latencyMs.has_value());
    EXPECT_GE(*result.latencyMs, example.minimumMs);
    // The upper bound catches a ping that runs on well past its time-out.
    EXPECT_LT(*result.latencyMs, 3000);
    if (example.isSuccess) {
        EXPECT_FALSE(result.error.has_value());
        // The ping's connection still counts as a job at the capturing printer, but one without
        // any bytes.
        EXPECT_EQ(test::await(listening.nextJob()), QByteArray()) << "a ping writes nothing";
    } else {
        ASSERT_TRUE(result.error.has_value());
        EXPECT_TRUE(result.error->startsWith("SocketException: ")) << result.error->toStdString();
        EXPECT_TRUE(result.error->contains(example.errorContains)) << result.error->toStdString();
    }
}

// GoogleTest allows only letters, digits and underscores in case names, so names with spaces go
// through paramCaseName.
INSTANTIATE_TEST_SUITE_P(Peers, Ping,
                         ::testing::Values(PingCase{"an open port", PingCase::Peer::listening, true, "", 0},
                                           PingCase{"a closed port", PingCase::Peer::refusing, false, "refused", 0},
                                           PingCase{"a port that never answers", PingCase::Peer::heldOpen, false,
                                                    "timed out", 1450}),
                         test::paramCaseName<PingCase>);

} // namespace
