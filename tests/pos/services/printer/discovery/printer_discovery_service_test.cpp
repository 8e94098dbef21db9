#include "pos/services/printer/discovery/printer_discovery_service.h"

#include "pos/services/printer/discovery/scan_recorder.h"
#include "pos/services/printer/drivers/fake_print_service.h"
#include "pos/services/printer/drivers/printer_transport_exception.h"
#include "pos/services/printer/encoders/escpos_test_encoder.h"
#include "support/await.h"
#include "support/capture_printer.h"
#include "support/loopback_sockets.h"
#include "support/qstring_printer.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

const QByteArray wake("\x18\x1b\x40", 3);
// The explicit length is needed because the third byte is zero: without it QByteArray would stop
// there and keep 2 bytes instead of 5.
const QByteArray drawerPulse("\x1b\x70\x00\x19\xfa", 5);

// Leaves the transport at its default, which the tests rely on being network. The port comes from
// a test socket, so the id differs from run to run.
DiscoveredPrinter networkPrinter(const QString& name, quint16 port)
{
    DiscoveredPrinter printer;
    printer.id = QStringLiteral("127.0.0.1:%1").arg(port);
    printer.name = name;
    printer.ipAddress = QStringLiteral("127.0.0.1");
    printer.port = port;
    printer.paperWidth = PrinterPaperWidth::mm58;
    printer.latencyMs = 12;
    return printer;
}

// The address holds the print queue's name, or is empty to stand for a printer with nowhere to
// send to.
DiscoveredPrinter usbPrinter(const QString& name, const QString& address)
{
    DiscoveredPrinter printer;
    printer.id = QStringLiteral("usb_0_0_") + name;
    printer.name = name;
    printer.transport = PrinterTransportType::usb;
    printer.ipAddress = address;
    printer.port = 0;
    return printer;
}

// The test slip's date line holds the minute it was made: the slip compared
// is built for the minute the send started, or the next one.
bool isTestSlipFor(const QByteArray& printed, const DiscoveredPrinter& printer, const QDateTime& start)
{
    // The later candidates cover a minute that turns during the send. With a start of 14:15:59 the
    // first holds 14:15 and the other two 14:16; with 14:15:30 all three are the same. The start
    // must be taken before sending, and a turn is covered only within two seconds of it.
    return printed == EscPosTestEncoder::generateTestSlip(printer, start)
        || printed == EscPosTestEncoder::generateTestSlip(printer, start.addSecs(1))
        || printed == EscPosTestEncoder::generateTestSlip(printer, start.addSecs(2));
}

class PrinterDiscoveryServiceTest : public ::testing::Test {
protected:
    // Must stay declared before the service, whose initializer calls settings() on it.
    test::FakePrintService _printService;
    // The fixed subnet keeps the service from depending on the network interfaces of the machine
    // running the tests.
    PrinterDiscoveryService _service{
        {.resolveActiveSubnet = [] { return QStringLiteral("127.0.0"); }, .usb = _printService.settings()}};
};

// Each send arrives as a job of its own, in the order sent, and each begins with the wake bytes.
TEST_F(PrinterDiscoveryServiceTest, TheTestSlipAndTheDrawerPulseArriveAfterTheWakeBytes)
{
    test::CapturePrinter printer;
    const DiscoveredPrinter target = networkPrinter("Bar", printer.port());
    const QDateTime start = QDateTime::currentDateTime();

    test::await(_service.sendTestSlip(target));
    test::await(_service.kickCashDrawer(target));

    const QByteArray slip = test::await(printer.nextJob());
    // Stops the test on a mismatch, because the next line cuts off the first three bytes without
    // looking at them.
    ASSERT_TRUE(slip.startsWith(wake));
    EXPECT_TRUE(isTestSlipFor(slip.mid(wake.size()), target, start));
    // Hex text keeps a failure readable, as these bytes are mostly not printable.
    EXPECT_EQ(test::await(printer.nextJob()).toHex(' '), (wake + drawerPulse).toHex(' '));
}

TEST_F(PrinterDiscoveryServiceTest, OverlappingJobsToTwoPrintersEachDeliverTheirOwnBytes)
{
    test::CapturePrinter bar;
    test::CapturePrinter kitchen;
    const DiscoveredPrinter barPrinter = networkPrinter("Bar", bar.port());
    const QDateTime start = QDateTime::currentDateTime();

    // Both run at once: each waits in its pauses while the other writes.
    QCoro::Task<> slip = _service.sendTestSlip(barPrinter);
    // A QCoro task starts running when it is called, so both jobs are under way before the first
    // await.
    QCoro::Task<> pulse = _service.kickCashDrawer(networkPrinter("Kitchen", kitchen.port()));
    test::await(std::move(slip));
    test::await(std::move(pulse));

    EXPECT_TRUE(isTestSlipFor(test::await(bar.nextJob()).mid(wake.size()), barPrinter, start));
    EXPECT_EQ(test::await(kitchen.nextJob()).toHex(' '), (wake + drawerPulse).toHex(' '));
    // One job each shows that neither printer also received bytes meant for the other.
    EXPECT_EQ(bar.jobs().size(), 1);
    EXPECT_EQ(kitchen.jobs().size(), 1);
}

// The socket's error must reach the caller with its kind and its text prefix intact, not wrapped
// in a message from the service.
TEST_F(PrinterDiscoveryServiceTest, ARefusedConnectPassesItsOwnErrorOn)
{
    const test::RefusingPort refusing;

    try {
        test::await(_service.kickCashDrawer(networkPrinter("Bar", refusing.port())));
        // Without this line a send that wrongly succeeds would leave the test with no failed
        // check.
        ADD_FAILURE() << "the drawer pulse was sent";
    } catch (const PrinterTransportException& error) {
        EXPECT_EQ(error.kind(), PrinterTransportException::Kind::socket);
        EXPECT_TRUE(error.toString().startsWith("SocketException: ")) << error.what();
    }
}

TEST_F(PrinterDiscoveryServiceTest, AUsbPrinterThatCannotBeReachedFailsWithTheDriversText)
{
    // An empty address is accepted as a queue, but leaves nothing to send to.
    try {
        test::await(_service.kickCashDrawer(usbPrinter("Counter", "")));
        ADD_FAILURE() << "the drawer pulse was sent";
    } catch (const PrinterTransportException& error) {
        EXPECT_EQ(error.toString(), "Cannot send bytes: No macOS printer or USB device configured.");
    }
}

// The fake lpr exits with 2 and an error text, and both must appear in the message that reaches
// the caller.
TEST_F(PrinterDiscoveryServiceTest, AFailedUsbSendStillDisconnectsAndPassesTheError)
{
    _printService.setLpr({.standardError = "lpr: out of paper", .exitCode = 2});

    try {
        test::await(_service.sendTestSlip(usbPrinter("Kitchen", "Kitchen_Printer")));
        ADD_FAILURE() << "the slip was sent";
    } catch (const PrinterTransportException& error) {
        EXPECT_EQ(error.toString(),
                  "Exception: macOS print failed: Exception: CUPS print error (exit 2): lpr: out of paper");
    }
    // Shows that the failure came from running lpr itself. The queue is named by -P, and -l tells
    // lpr that the data is already formatted, so it is passed on without filtering.
    EXPECT_EQ(_printService.argumentsOf("lpr"), (QStringList{"-P", "Kitchen_Printer", "-l"}));
}

// One device line and one queue line must give two printers, the device first. The device takes
// its name from the quoted text and its address from the URI. The queue's name shows spaces for
// underscores, while its address keeps "Kitchen_Printer" as the system spells it.
TEST_F(PrinterDiscoveryServiceTest, UsbListingsBecomePrintersAndOtherTransportsListNone)
{
    _printService.setUsbBackend({.standardOutput = "direct usb://EPSON/TM-T20II?serial=X1 \"EPSON TM-T20II\"\n"});
    _printService.setLpstat({.standardOutput = "Kitchen_Printer\n"});

    const DiscoveredPrinterStreamPtr usb = _service.scanHardwarePrinters(PrinterTransportType::usb);
    // The recorder hears only signals sent after it connects, so it is attached before the event
    // loop runs again.
    test::ScanRecorder usbRecorder(*usb);
    const DiscoveredPrinterStreamPtr network = _service.scanHardwarePrinters(PrinterTransportType::network);
    test::ScanRecorder networkRecorder(*network);
    ASSERT_TRUE(usbRecorder.waitForFinish());
    ASSERT_TRUE(networkRecorder.waitForFinish());

    EXPECT_TRUE(networkRecorder.printers.isEmpty());
    // Stops here on a wrong count, since the next lines index the list.
    ASSERT_EQ(usbRecorder.printers.size(), 2);
    const DiscoveredPrinter& device = usbRecorder.printers[0];
    const DiscoveredPrinter& queue = usbRecorder.printers[1];
    EXPECT_EQ(device.id, "usb_0_0_EPSON_TM-T20II");
    EXPECT_EQ(device.name, "EPSON TM-T20II");
    EXPECT_EQ(device.ipAddress, "usb://EPSON/TM-T20II?serial=X1");
    EXPECT_EQ(queue.id, "usb_0_0_Kitchen_Printer");
    EXPECT_EQ(queue.name, "Kitchen Printer");
    EXPECT_EQ(queue.ipAddress, "Kitchen_Printer");
    for (const DiscoveredPrinter& printer : usbRecorder.printers) {
        EXPECT_EQ(printer.transport, PrinterTransportType::usb);
        EXPECT_EQ(printer.port, 0);
        EXPECT_EQ(printer.paperWidth, PrinterPaperWidth::mm80);
        // No real vendor or product number is known from these listings; the zeros are the same
        // ones that appear in the "usb_0_0_" ids.
        EXPECT_EQ(printer.vendorId, "0");
        EXPECT_EQ(printer.productId, "0");
        EXPECT_TRUE(printer.isOnline);
        EXPECT_FALSE(printer.isSaved);
    }
}

// Network pings are judged by whether the port accepts a connection, USB pings by the print
// system's listing.
TEST_F(PrinterDiscoveryServiceTest, PingsGoThroughTheTransportOfThePrinter)
{
    test::CapturePrinter printer;
    const test::RefusingPort refusing;

    const PingResult open = test::await(_service.pingPrinter(networkPrinter("Bar", printer.port())));
    const PingResult refused = test::await(_service.pingPrinter(networkPrinter("Bar", refusing.port())));
    // An unknown queue is accepted as a queue: the ping answers once the listing is read.
    const PingResult unknownQueue = test::await(_service.pingPrinter(usbPrinter("Nowhere", "No_Such_Queue")));

    EXPECT_TRUE(open.isSuccess);
    EXPECT_FALSE(refused.isSuccess);
    EXPECT_TRUE(refused.error->startsWith("SocketException: "));
    EXPECT_TRUE(unknownQueue.isSuccess);
    EXPECT_TRUE(unknownQueue.latencyMs.has_value());
}

} // namespace
