/*
 * Checks the capture printer by sending it jobs over real sockets. printJob plays the client and
 * can spread its chunks over time, while the tests compare the recorded bytes, the arrival times
 * and the moment a job counts as complete. A job ends when its connection closes, so a client that
 * stays connected holds nextJob back.
 */
#include "support/capture_printer.h"

#include "core/utils/clock.h"
#include "support/await.h"
#include "support/hang_timeout.h"
#include "support/qstring_printer.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <qcoro/qcoroabstractsocket.h>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Prints one job the way a network printer client does: connect, write, close.
// A pause between chunks starts once the printer has read the chunk before it,
// so the chunks arrive apart however late a busy machine lets the printer read.
QCoro::Task<> printJob(test::CapturePrinter& printer, QList<QByteArray> chunks,
                       std::chrono::milliseconds pauseBetweenChunks = {})
{
    const SystemClock clock;
    // The printer's count runs on over earlier jobs, so this job's progress is measured from here.
    // If 40 bytes were read before and the first chunk has 4, the second waits for a count of 44.
    const qsizetype alreadyReceived = printer.receivedByteCount();
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(printer.address(), printer.port());
    if (!co_await qCoro(socket.get()).waitForConnected(test::hangTimeout)) {
        throw std::runtime_error("could not connect to the capture printer");
    }
    qsizetype written = 0;
    for (qsizetype index = 0; index < chunks.size(); ++index) {
        if (index > 0) {
            // Bytes written by this socket may not have been read by the printer yet. Without this
            // wait two chunks could be read together and recorded as one.
            while (printer.receivedByteCount() < alreadyReceived + written) {
                co_await clock.sleep(1ms);
            }
            co_await clock.sleep(pauseBetweenChunks); // precise: a coarse timer may end it early
        }
        socket->write(chunks[index]);
        written += chunks[index].size();
        co_await qCoro(socket.get()).waitForBytesWritten(test::hangTimeout);
    }
    socket->disconnectFromHost();
    // The socket may already be closed by now, and then there would be no disconnection left to
    // wait for.
    if (socket->state() != QAbstractSocket::UnconnectedState) {
        co_await qCoro(socket.get()).waitForDisconnected(test::hangTimeout);
    }
}

// QCoro::waitFor loses a failure raised after the task first suspends, so the
// time-out is caught inside a task.
QCoro::Task<bool> timesOut(QCoro::Task<QByteArray> job)
{
    // The task is taken by value, so it lives in this coroutine's frame until it has finished or
    // thrown.
    try {
        co_await std::move(job);
    } catch (const std::runtime_error&) {
        co_return true;
    }
    co_return false;
}

TEST(CapturePrinter, RecordsTheExactBytesOfEachConnectionAsOneJob)
{
    test::CapturePrinter printer;
    // The length is given because the data holds a zero byte: without it the array would end after
    // two bytes.
    const QByteArray binary("\x1b@\x00\xff\x1dV\x41\x03", 8);

    test::await(printJob(printer, {binary, QByteArray("Total 2,030.00\n")}));
    test::await(printJob(printer, {QByteArray("second")}));

    // Jobs come back in the order they were sent, and the two chunks of the first are joined.
    // Taking them with nextJob leaves them in jobs(), which still counts two.
    EXPECT_EQ(test::await(printer.nextJob()), binary + "Total 2,030.00\n");
    EXPECT_EQ(test::await(printer.nextJob()), QByteArray("second"));
    EXPECT_EQ(printer.jobs().size(), 2);
}

TEST(CapturePrinter, ListensOnAnyLoopbackAddressAndTimesEachChunk)
{
    const QHostAddress address(QStringLiteral("127.0.0.23"));
    test::CapturePrinter printer(address);
    const auto before = test::CaptureClock::now();

    test::await(printJob(printer, {QByteArray("head"), QByteArray("rest")}, 150ms));
    const test::CapturedConnection connection = test::await(printer.nextConnection());

    EXPECT_EQ(printer.address(), address);
    ASSERT_EQ(connection.chunks.size(), 2);
    EXPECT_EQ(connection.chunks[0].bytes, QByteArray("head"));
    EXPECT_EQ(connection.chunks[1].bytes, QByteArray("rest"));
    EXPECT_LE(before, connection.acceptedAt);
    EXPECT_LE(connection.acceptedAt, connection.chunks[0].arrivedAt);
    // The pause is 150 ms; the bound of 140 leaves 10 ms of slack for timing.
    EXPECT_GE(connection.chunks[1].arrivedAt - connection.chunks[0].arrivedAt, 140ms);
    EXPECT_LE(connection.chunks[1].arrivedAt, connection.closedAt);
    EXPECT_EQ(printer.openConnectionCount(), 0);
}

TEST(CapturePrinter, NextJobWaitsForTheConnectionToClose)
{
    test::CapturePrinter printer;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), printer.port());
    ASSERT_TRUE(socket.waitForConnected(test::hangTimeoutMs));
    socket.write("partial");
    ASSERT_TRUE(socket.waitForBytesWritten(test::hangTimeoutMs));

    // The bytes are sent but the connection is still open, so waiting has to time out.
    EXPECT_TRUE(test::await(timesOut(printer.nextJob(std::chrono::milliseconds(200)))));

    socket.disconnectFromHost();
    // The wait that timed out must not have used up the job: once the connection closes, a new
    // wait receives it.
    EXPECT_EQ(test::await(printer.nextJob()), QByteArray("partial"));
}

} // namespace
