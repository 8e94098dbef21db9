/*
 * Runs the capture_printers program as a separate process, prints to it over local sockets and
 * checks its output lines against the files it writes. The constructor learns each printer's port
 * from the first two lines, and print() looks the port up by printer name. Both the constructor
 * and the test wait for output through readLines(), so lines must be taken in the order the tool
 * prints them.
 */
#include "capture_printers/escpos_reader.h"

#include "support/file_bytes.h"
#include "support/hang_timeout.h"
#include "support/qstring_printer.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Puts the optional kick ahead of the text and ends the job with fixed closing bytes. fromHex
// skips the spaces, which only group the digits.
QByteArray job(const char* text, bool kicksDrawer)
{
    const QByteArray kick = kicksDrawer ? QByteArray::fromHex("1b70 00 19 fa") : QByteArray();
    return QByteArray::fromHex("181b40") + kick + text + '\n' + QByteArray::fromHex("1b6405 1d5601");
}

// The tool on free ports (never the seed's own), writing into a fresh folder.
class CapturePrintersTest : public ::testing::Test {
protected:
    CapturePrintersTest()
    {
        _tool.start(QStringLiteral(CAPTURE_PRINTERS_PATH),
                    {QStringLiteral("--folder"), _folder.path(), QStringLiteral("--printer"),
                     QStringLiteral("cashier=0"), QStringLiteral("--printer"), QStringLiteral("kitchen=0")});
        for (const QString& line : readLines(2)) {
            const QRegularExpressionMatch match =
                QRegularExpression(QStringLiteral("^(\\w+) listening on 127\\.0\\.0\\.1:(\\d+)$")).match(line);
            // The ASSERT macros return from the function, which a constructor does not allow, so a
            // mismatch is only recorded here.
            EXPECT_TRUE(match.hasMatch()) << line.toStdString();
            _ports.insert(match.captured(1), match.captured(2).toUShort());
        }
    }

    ~CapturePrintersTest() override
    {
        _tool.kill();
        // Waits for the process to end before the members are destroyed.
        _tool.waitForFinished(test::hangTimeoutMs);
    }

    // Returns fewer lines than asked, with a recorded failure, when the tool stays silent too long
    // or ends.
    QStringList readLines(int count)
    {
        QStringList lines;
        while (lines.size() < count) {
            // Looks at the buffer first, because a line that has already arrived would not wake
            // waitForReadyRead again.
            if (!_tool.canReadLine() && !_tool.waitForReadyRead(test::hangTimeoutMs)) {
                ADD_FAILURE() << "capture_printers printed " << lines.size() << " of " << count << " lines";
                break;
            }
            // Stops at the count, leaving further lines buffered for the next call; half a line
            // sends the outer loop back to waiting.
            while (_tool.canReadLine() && lines.size() < count) {
                lines.append(QString::fromUtf8(_tool.readLine()).trimmed());
            }
        }
        return lines;
    }

    // A failed ASSERT leaves only this function, and the calling test runs on.
    void print(const QString& printer, const QByteArray& bytes)
    {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), _ports.value(printer));
        ASSERT_TRUE(socket.waitForConnected(test::hangTimeoutMs));
        socket.write(bytes);
        ASSERT_TRUE(socket.waitForBytesWritten(test::hangTimeoutMs));
        socket.disconnectFromHost();
        // The socket may already be closed here, and waitForDisconnected returns false for an
        // unconnected socket, so the state is tested first.
        ASSERT_TRUE(socket.state() == QAbstractSocket::UnconnectedState
                    || socket.waitForDisconnected(test::hangTimeoutMs));
    }

    // Declared before the process so that it is destroyed, and the folder removed, after it.
    QTemporaryDir _folder;
    QProcess _tool;
    QHash<QString, quint16> _ports;
};

} // namespace

TEST_F(CapturePrintersTest, WritesEachJobRawAndReadAndSaysWhere)
{
    ASSERT_EQ(_ports.size(), 2);
    // The three jobs differ in their bytes, which lets the raw bytes serve as hash keys below.
    const QByteArray receipt = job("TOTAL DUE: Rs. 1,682.00", true);
    const QByteArray firstRound = job("Round: #1", false);
    const QByteArray secondRound = job("Round: #2", false);

    print(QStringLiteral("cashier"), receipt);
    const QStringList cashierLines = readLines(1);
    // Two rounds on one connection are two jobs.
    print(QStringLiteral("kitchen"), firstRound + secondRound);
    const QStringList kitchenLines = readLines(2);

    const QRegularExpression announced(QStringLiteral("^(\\w+): job written to (\\S+)\\.txt( \\(drawer kicked\\))?$"));
    QHash<QByteArray, QString> writtenBy; // raw bytes to the printer that wrote them
    for (const QString& line : cashierLines + kitchenLines) {
        const QRegularExpressionMatch match = announced.match(line);
        ASSERT_TRUE(match.hasMatch()) << line.toStdString();
        const QString base = match.captured(2);
        EXPECT_TRUE(base.startsWith(_folder.path() + QLatin1Char('/') + match.captured(1) + QLatin1Char('-')));
        const QByteArray raw = test::fileBytes(base + QStringLiteral(".bin"));
        EXPECT_EQ(QString::fromUtf8(test::fileBytes(base + QStringLiteral(".txt"))), EscPosReader::read(raw).text());
        // Only the receipt was built with a kick, so the note must appear on its line and on no
        // other.
        EXPECT_EQ(match.hasCaptured(3), raw == receipt) << line.toStdString();
        writtenBy.insert(raw, match.captured(1));
    }
    EXPECT_EQ(writtenBy,
              (QHash<QByteArray, QString>{{receipt, "cashier"}, {firstRound, "kitchen"}, {secondRound, "kitchen"}}));
    // Three jobs with a .bin and a .txt each make six files, so nothing else may be left in the
    // folder.
    EXPECT_EQ(QDir(_folder.path()).entryList(QDir::Files).size(), 6);
}
