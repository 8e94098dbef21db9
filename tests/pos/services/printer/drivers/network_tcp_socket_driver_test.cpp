/*
 * Runs the network printer driver against loopback sockets and checks the bytes, pauses, errors
 * and time limits of a job. A job goes through connect, which sends the wake bytes and pauses,
 * then sendBytes, which may send a head and pause again, then disconnect. The payload tests move a
 * manual clock through those pauses, while the timeout tests measure real time. Failures are
 * expected as transport exceptions whose kind tells a socket error from a timeout, and they leave
 * the driver without a connection.
 */
#include "pos/services/printer/drivers/network_tcp_socket_driver.h"

#include "pos/repositories/param_case_name.h"
#include "pos/services/printer/drivers/printer_transport_exception.h"
#include "support/await.h"
#include "support/capture_printer.h"
#include "support/loopback_sockets.h"
#include "support/manual_clock.h"
#include "support/qstring_printer.h"
#include "support/wait_until.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace {

// The driver sends these bytes itself on connecting, so they come before the payload in the
// expected jobs and count toward the number of bytes received.
const QByteArray wake("\x18\x1b\x40", 3);
const QString loopback = QStringLiteral("127.0.0.1");
// So that a printer that stops reading fails its job within a second.
const NetworkJobDeadline shortDeadline{300ms, 2ms};

// Builds the payload from numbers, so that a zero byte in the middle is kept; a plain string
// literal converted to a byte array would end there.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (const int value : values) {
        result.append(static_cast<char>(value));
    }
    return result;
}

// The coroutine keeps its own copy of the payload, but it refers to the driver, which must live
// until the job has been awaited.
QCoro::Task<> printOneJob(NetworkTcpSocketDriver& driver, quint16 port, QByteArray payload)
{
    co_await driver.connect(loopback, port);
    co_await driver.sendBytes(payload);
    co_await driver.disconnect();
}

// Once `printer` has the first `sent` bytes of the job, takes the driver
// through the pause it waits on `pauses`: the pause lasts `pause` exactly,
// and nothing more goes out before it has passed.
void passThePause(test::ManualClock& pauses, const test::CapturePrinter& printer, qsizetype sent,
                  std::chrono::milliseconds pause)
{
    ASSERT_TRUE(test::waitUntil(&printer, &test::CapturePrinter::bytesReceived,
                                [&printer, sent] { return printer.receivedByteCount() >= sent; }));
    // Bytes on the wire don't yet mean that the driver has started its timer. Moving the clock
    // before the timer runs would leave the pause waiting for time that has already been spent.
    ASSERT_TRUE(test::waitUntilRunning(pauses, 1));
    // Stops one millisecond short of the end, so for a pause of 50 ms the clock moves 49 ms, the
    // timer must still be running, and the last millisecond releases it.
    pauses.advance(pause - 1ms);
    EXPECT_EQ(pauses.runningTimerCount(), 1) << "the pause ended early";
    EXPECT_EQ(printer.receivedByteCount(), sent) << "bytes went out during the pause";
    pauses.advance(1ms);
}

// A payload and the head it begins with: a payload that begins with the
// initialise command has its head sent alone, followed by a pause (before the
// rest, or before the close when nothing follows); an empty head, none.
struct PayloadCase {
    // Makes a failing test show the case's name instead of the raw bytes of the structure.
    friend void PrintTo(const PayloadCase& example, std::ostream* out) { *out << example.name; }

    const char* name;
    QByteArray payload;
    QByteArray head;
};

class PayloadWrites : public ::testing::TestWithParam<PayloadCase> { };

// The pauses run on a clock of the test's, so each is seen whole however late
// a loaded machine notices the bytes on the wire.
TEST_P(PayloadWrites, ArriveAfterTheWakeBytesSplitAtTheHead)
{
    const PayloadCase& example = GetParam();
    test::CapturePrinter printer;
    auto pauseClock = std::make_unique<test::ManualClock>(QDateTime(QDate(2025, 3, 9), QTime(10, 5)));
    // Taken before the clock is moved into the driver, which owns it from then on. The reference
    // is good for as long as the driver lives.
    test::ManualClock& pauses = *pauseClock;
    NetworkTcpSocketDriver driver({}, std::move(pauseClock));

    // A QCoro task starts running when it is called, so the connect is already under way while the
    // test steps through the pauses. Awaiting it here would block, since nobody would move the
    // clock.
    auto job = printOneJob(driver, printer.port(), example.payload);
    passThePause(pauses, printer, wake.size(), 50ms);
    // For the test slip opening, the first pause comes after 3 bytes and the second after 3 + 7 =
    // 10, with the last byte held back. For the initialise command alone, the second pause comes
    // after 5 bytes and just the close follows.
    if (!example.head.isEmpty()) {
        passThePause(pauses, printer, wake.size() + example.head.size(), 100ms);
    }
    test::await(std::move(job));

    // Compared as spaced hex so that a failure shows readable bytes. The whole job is checked
    // here, including whatever followed the last pause.
    EXPECT_EQ(test::await(printer.nextJob()).toHex(' '), (wake + example.payload).toHex(' '));
}

// The cases mark the borders between the heads. 0x1b 0x40 gives a head of two bytes, and the
// longer opening that goes on with 0x1c one of seven, provided the payload is long enough: six
// bytes fall back to two. A third byte of 0x18 also keeps the short head, and a payload starting
// with 0x1b 0x70 or a lone 0x1b has none.
INSTANTIATE_TEST_SUITE_P(
    Shapes, PayloadWrites,
    ::testing::Values(PayloadCase{"a single escape byte", bytes({0x1b}), {}},
                      PayloadCase{"the initialise command alone", bytes({0x1b, 0x40}), bytes({0x1b, 0x40})},
                      PayloadCase{"the test slip opening", bytes({0x1b, 0x40, 0x1c, 0x2e, 0x1b, 0x4d, 0x00, 0x0a}),
                                  bytes({0x1b, 0x40, 0x1c, 0x2e, 0x1b, 0x4d, 0x00})},
                      PayloadCase{"six bytes are too short for the long head",
                                  bytes({0x1b, 0x40, 0x1c, 0x2e, 0x1b, 0x4d}), bytes({0x1b, 0x40})},
                      PayloadCase{"a document with the hardware initialisation",
                                  bytes({0x1b, 0x40, 0x18, 0x1c, 0x2e, 0x48, 0x69, 0x0a}), bytes({0x1b, 0x40})},
                      PayloadCase{"the drawer pulse", bytes({0x1b, 0x70, 0x00, 0x19, 0xfa}), {}}),
    test::paramCaseName<PayloadCase>);

TEST(NetworkTcpSocketDriver, ARefusedConnectFailsWithASocketErrorAndKeepsNoConnection)
{
    const test::RefusingPort refusing;
    NetworkTcpSocketDriver driver;

    // Caught by hand rather than with EXPECT_THROW because the kind and the text of the error are
    // checked too. ADD_FAILURE covers the case where nothing is thrown.
    try {
        test::await(driver.connect(loopback, refusing.port()));
        ADD_FAILURE() << "the connect answered instead of failing";
    } catch (const PrinterTransportException& error) {
        EXPECT_EQ(error.kind(), PrinterTransportException::Kind::socket);
        EXPECT_TRUE(error.toString().startsWith("SocketException: ")) << error.what();
        // The message has to name the port that was tried, so that a wrong printer address can be
        // told from the error.
        EXPECT_TRUE(error.toString().contains(QString::number(refusing.port()))) << error.what();
    }
    EXPECT_FALSE(driver.isConnected());
}

TEST(NetworkTcpSocketDriver, AConnectThatIsNeverAnsweredTimesOutWithinItsTime)
{
    const test::FullBacklogListener listener;
    NetworkTcpSocketDriver driver;
    QElapsedTimer elapsed;
    elapsed.start();

    try {
        // The third argument replaces the driver's usual connect time, which keeps the test short.
        test::await(driver.connect(loopback, listener.port(), 300ms));
        ADD_FAILURE() << "the connect answered instead of failing";
    } catch (const PrinterTransportException& error) {
        EXPECT_EQ(error.kind(), PrinterTransportException::Kind::timeout);
        EXPECT_TRUE(error.toString().startsWith("SocketException: ")) << error.what();
        EXPECT_TRUE(error.toString().contains("timed out")) << error.what();
    }
    // The lower bound leaves 20 ms for a timer that fires slightly early, and the upper one leaves
    // room for a busy machine. Together they show that the error came from the 300 ms limit and
    // not from an immediate refusal.
    EXPECT_GE(elapsed.elapsed(), 280);
    EXPECT_LT(elapsed.elapsed(), 2000);
    EXPECT_FALSE(driver.isConnected());
}

// Every way of reaching sendBytes without an open connection.
struct UnconnectedCase {
    friend void PrintTo(const UnconnectedCase& example, std::ostream* out) { *out << example.name; }

    const char* name;
    // Brings the driver into the state under test. It is given the port of a listening printer,
    // for the cases that need a connect to succeed first.
    std::function<void(NetworkTcpSocketDriver&, quint16 printerPort)> arrange;
};

class SendWithoutConnection : public ::testing::TestWithParam<UnconnectedCase> { };

TEST_P(SendWithoutConnection, FailsWithTheSocketMessage)
{
    test::CapturePrinter printer;
    NetworkTcpSocketDriver driver;
    // Runs before the try block, so an exception that escapes the preparation isn't mistaken for
    // the one expected from sendBytes.
    GetParam().arrange(driver, printer.port());

    try {
        test::await(driver.sendBytes(bytes({0x1b, 0x70, 0x00, 0x19, 0xfa})));
        ADD_FAILURE() << "the send succeeded";
    } catch (const PrinterTransportException& error) {
        EXPECT_EQ(error.kind(), PrinterTransportException::Kind::socket);
        EXPECT_EQ(error.message(), "Printer socket is not connected.");
        EXPECT_EQ(error.toString(), "SocketException: Printer socket is not connected.");
    }
    test::await(driver.disconnect()); // nothing open: does nothing
}

INSTANTIATE_TEST_SUITE_P(Ways, SendWithoutConnection,
                         ::testing::Values(UnconnectedCase{"never connected", [](NetworkTcpSocketDriver&, quint16) {}},
                                           UnconnectedCase{"after a disconnect",
                                                           [](NetworkTcpSocketDriver& driver, quint16 port) {
                                                               test::await(driver.connect(loopback, port));
                                                               test::await(driver.disconnect());
                                                           }},
                                           UnconnectedCase{"after a refused connect",
                                                           [](NetworkTcpSocketDriver& driver, quint16) {
                                                               // Ignores the listening printer's port and uses one
                                                               // that refuses. The failed connect must leave the
                                                               // driver as unconnected as if it had never been
                                                               // tried.
                                                               const test::RefusingPort refusing;
                                                               EXPECT_THROW(test::await(driver.connect(
                                                                                loopback, refusing.port())),
                                                                            PrinterTransportException);
                                                           }}),
                         test::paramCaseName<UnconnectedCase>);

// A job to a printer that stops reading, as one out of paper or jammed does.
struct StallCase {
    friend void PrintTo(const StallCase& example, std::ostream* out) { *out << example.name; }

    const char* name;
    // Counts the whole payload, including the two bytes of the initialise command, so it must be
    // at least 2.
    qsizetype payloadSize;
};

class StalledPrinterJob : public ::testing::TestWithParam<StallCase> { };

TEST_P(StalledPrinterJob, FailsAsATimeOutWithinItsDeadlineAndResetsTheConnection)
{
    test::StalledPrinter printer;
    NetworkTcpSocketDriver driver(shortDeadline);
    // Starts with the initialise command, so the head is split off here too. For the receipt this
    // makes 2 + 1534 = 1536 bytes.
    const QByteArray payload = bytes({0x1b, 0x40}) + QByteArray(GetParam().payloadSize - 2, 'x');
    // The wake bytes count toward the allowance as well: for the receipt it is worked out for 3 +
    // 1536 = 1539 bytes and added to the base of 300 ms.
    const auto allowed = shortDeadline.base + shortDeadline.allowanceFor(wake.size() + payload.size());
    QElapsedTimer elapsed;
    // Started before the connect, so the time spent connecting and in the pause after the wake
    // bytes falls within the measured span.
    elapsed.start();

    test::await(driver.connect(loopback, printer.port()));
    try {
        test::await(driver.sendBytes(payload));
        // value(0) gives zero instead of failing when the printer holds no connection yet.
        ADD_FAILURE() << "reported sent although the printer took " << printer.heldBytes().value(0) << " bytes";
    } catch (const PrinterTransportException& error) {
        EXPECT_EQ(error.kind(), PrinterTransportException::Kind::timeout);
        EXPECT_TRUE(error.toString().startsWith("SocketException: ")) << error.what();
        EXPECT_TRUE(error.toString().contains("timed out")) << error.what();
    }
    // The 10 ms below the allowance are for timer rounding, and the extra second above it is for a
    // loaded machine.
    EXPECT_GE(elapsed.elapsed(), allowed.count() - 10);
    EXPECT_LT(elapsed.elapsed(), allowed.count() + 1000);
    test::await(driver.disconnect()); // the failure ended the connection already

    // The printer must hold less than the full job, otherwise the timeout would have been reported
    // for a document that had arrived.
    EXPECT_LT(printer.heldBytes().value(0), wake.size() + payload.size());
    EXPECT_TRUE(printer.wasReset(0)) << "the bytes not taken must not reach the printer later";
}

// The two sizes stall differently. A receipt can fit in the system's socket buffers, so handing
// over the bytes proves nothing about the printer, while 144 * 1024 = 147456 bytes is far more
// likely to fill them and block the sending itself.
INSTANTIATE_TEST_SUITE_P(Sizes, StalledPrinterJob,
                         ::testing::Values(StallCase{"an ordinary receipt", 1536},
                                           StallCase{"a large raster job", 144 * 1024}),
                         test::paramCaseName<StallCase>);

// What a printer acknowledged before it hung up has been taken, although
// this side learns of the hang-up first.
TEST(NetworkTcpSocketDriver, APrinterThatHangsUpAfterTakingTheBytesHasTakenThem)
{
    // A plain server is used here because this printer has to hang up by itself, as soon as the
    // first bytes arrive.
    QTcpServer printer;
    ASSERT_TRUE(printer.listen(QHostAddress::LocalHost));
    QObject::connect(&printer, &QTcpServer::newConnection, &printer, [&printer] {
        QTcpSocket* connection = printer.nextPendingConnection();
        QObject::connect(connection, &QIODevice::readyRead, connection, [connection] {
            // Reads everything before closing. Closing with unread bytes can reset the connection,
            // which would look like a printer that had not taken them.
            connection->readAll();
            connection->disconnectFromHost();
        });
    });
    NetworkTcpSocketDriver driver(shortDeadline);

    test::await(driver.connect(loopback, printer.serverPort())); // it hangs up in the pause after the wake bytes
    // Makes sure the driver has already noticed the hang-up. Without this, the disconnect below
    // could pass on an open connection and show nothing about this case.
    ASSERT_FALSE(driver.isConnected());

    EXPECT_NO_THROW(test::await(driver.disconnect()));
}

TEST(NetworkTcpSocketDriver, ConnectingAgainClosesTheFirstConnectionAndWakesThePrinterEachTime)
{
    test::CapturePrinter printer;
    NetworkTcpSocketDriver driver;

    test::await(driver.connect(loopback, printer.port()));
    // Connects again with no disconnect in between, so the driver itself has to finish the first
    // connection.
    test::await(driver.connect(loopback, printer.port()));
    test::await(driver.sendBytes("second"));
    test::await(driver.disconnect());

    // The first connection carried no payload, so its job is the wake bytes alone. The second
    // begins with its own wake bytes, which shows that they are sent per connection and not once
    // per driver.
    EXPECT_EQ(test::await(printer.nextJob()), wake);
    EXPECT_EQ(test::await(printer.nextJob()), wake + "second");
}

} // namespace
