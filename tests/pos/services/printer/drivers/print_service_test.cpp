#include "pos/services/printer/drivers/printer_transport_exception.h"
#include "pos/services/printer/drivers/usb_printer_driver.h"

#include "pos/services/printer/drivers/listed_usb_printer_printer.h"
#include "support/await.h"
#include "support/qstring_printer.h"
#include "support/wait_until.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>

#include <gtest/gtest.h>

// USB printing against the real print service: `lpr` and `lpstat` talk to the
// private scheduler that scripts/test starts (scripts/with-private-print-service),
// whose one queue copies each job into a capture file.
namespace {

const QByteArray framing("\x1b\x40\x18\x1c\x2e", 5);

class PrintServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (_queue.isEmpty() || _captureFile.isEmpty() || qEnvironmentVariableIsEmpty("CUPS_SERVER")) {
            if (qEnvironmentVariable("CI") == QStringLiteral("true")) {
                FAIL() << "no private print-service scheduler: run the tests through scripts/test";
            }
            GTEST_SKIP() << "no private print-service scheduler: run the tests through scripts/test";
        }
        // The print service's own messages in their untranslated form.
        qputenv("LC_ALL", "C");
        QFile::remove(_captureFile);
    }

    // The job the capture backend wrote, once it has written it whole.
    QByteArray capturedJob()
    {
        QFileSystemWatcher watcher({QFileInfo(_captureFile).path()});
        const QString file = _captureFile;
        const bool hasArrived =
            test::waitUntil(&watcher, &QFileSystemWatcher::directoryChanged, [&file] { return QFile::exists(file); });
        EXPECT_TRUE(hasArrived) << "the print service wrote no job";
        QFile job(_captureFile);
        return job.open(QIODevice::ReadOnly) ? job.readAll() : QByteArray();
    }

    const QString _queue = qEnvironmentVariable("KESTRO_TEST_CUPS_QUEUE");
    const QString _captureFile = qEnvironmentVariable("KESTRO_TEST_CUPS_CAPTURE_FILE");
};

QCoro::Task<> printOneJob(UsbPrinterDriver& driver, QString address, QByteArray payload)
{
    co_await driver.connect(address, 0);
    co_await driver.sendBytes(payload);
    co_await driver.disconnect();
}

TEST_F(PrintServiceTest, AJobReachesTheQueueAsExactlyTheFramedBytes)
{
    UsbPrinterDriver driver;
    QByteArray payload("\x1b\x40\x18Table 4\n\x00\xff\x1dV\x01", 16);

    test::await(printOneJob(driver, _queue, payload));

    EXPECT_EQ(capturedJob().toHex(' '), (framing + payload + framing).toHex(' '));
}

TEST_F(PrintServiceTest, TheQueueIsListedWithBlanksForUnderscores)
{
    UsbPrinterDriver driver;

    const QList<ListedUsbPrinter> printers = test::await(driver.getUsbPrinters());

    // The queue scripts/with-private-print-service sets up.
    const ListedUsbPrinter expected{.name = "Kestro Test Queue", .queueName = "Kestro_Test_Queue"};
    EXPECT_EQ(printers, QList<ListedUsbPrinter>{expected});
}

TEST_F(PrintServiceTest, AnUnknownQueueFailsWithLprsOwnError)
{
    UsbPrinterDriver driver;

    try {
        test::await(printOneJob(driver, QStringLiteral("No_Such_Queue"), QByteArray("\x1b\x40", 2)));
        ADD_FAILURE() << "the send succeeded";
    } catch (const PrinterTransportException& error) {
        EXPECT_EQ(error.kind(), PrinterTransportException::Kind::generic);
        // lpr names itself as it was started, with or without its folder.
        EXPECT_TRUE(
            error.toString().startsWith("Exception: macOS print failed: Exception: CUPS print error (exit 1): "))
            << error.what();
        EXPECT_TRUE(error.toString().endsWith("lpr: Error - The printer or class does not exist.\n")) << error.what();
    }
}

// Debian installs the USB backend for root only, and only with the full print
// service: where the register cannot run it, a device address fails plainly.
TEST_F(PrintServiceTest, ADeviceAddressFailsWhereTheUsbBackendCannotRun)
{
    UsbPrinterDriver driver;
    if (QFileInfo(UsbPrintSettings{}.usbBackendProgram).isExecutable()) {
        GTEST_SKIP() << "this machine can run the USB backend";
    }

    try {
        test::await(printOneJob(driver, QStringLiteral("usb://EPSON/TM-T20II?serial=X1"), QByteArray("\x1b\x40", 2)));
        ADD_FAILURE() << "the send succeeded";
    } catch (const PrinterTransportException& error) {
        EXPECT_TRUE(error.toString().startsWith("Exception: macOS print failed: Exception: Direct USB backend error ("
                                                + UsbPrintSettings{}.usbBackendProgram + " could not start: "))
            << error.what();
    }
}

} // namespace
