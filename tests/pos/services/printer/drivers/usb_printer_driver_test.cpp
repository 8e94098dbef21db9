/*
 * Checks how the driver turns an address into a run of a print program and how it lists printers,
 * with fake lpr, lpstat, lpinfo and USB backend programs in place of the real ones. A test tells
 * the fake service how its programs behave, builds the driver from the service's settings, runs a
 * connect, send or listing, and reads back what a program recorded. Sends run from one table of
 * cases; the parser behind the listings has its own table and starts no program. Separate tests
 * cover the lpinfo fallback, reconnecting by name, destruction during a send and a send without an
 * address.
 */
#include "pos/services/printer/drivers/usb_printer_driver.h"

#include "pos/repositories/param_case_name.h"
#include "pos/services/printer/drivers/fake_print_service.h"
#include "pos/services/printer/drivers/listed_usb_printer_printer.h"
#include "pos/services/printer/drivers/printer_transport_exception.h"
#include "support/await.h"
#include "support/qstring_printer.h"
#include "support/wait_until.h"

#include "core/services/log_capture.h"
#include "engine/while_alive.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {

// The bytes the driver has to put both before and after a payload. In ESC/POS, 1B 40 resets the
// printer, so one job's modes do not leak into the next.
const QByteArray framing("\x1b\x40\x18\x1c\x2e", 5);
const QByteArray receipt("\x1b\x40Table 4\n\x1dV\x01", 12);
const QString deviceUri = QStringLiteral("usb://EPSON/TM-T20II?serial=X1");
// The CUPS backend convention: job id, user, title, copies, options. A sixth argument would name a
// file; without it the backend reads the job from standard input, which is why the tests check the
// recorded input.
const QStringList backendArguments{"1", "kestro", "POS Receipt", "1", "waiteof=false"};
// The exit code and the text come from the fake backend in the last send case (exitCode 3, "paper
// out"), so the two must change together.
const QString lateFailure = QStringLiteral("the USB backend failed after its job counted as sent (exit 3): paper out");

// Address and bytes are taken by value, since a coroutine's frame can outlive its caller's
// temporaries; the driver is a reference and must outlive the task. When the connect or the send
// throws, the disconnect is skipped and the exception reaches whoever awaits the task.
QCoro::Task<> sendOneJob(UsbPrinterDriver& driver, QString address, QByteArray bytes)
{
    co_await driver.connect(address, 0);
    co_await driver.sendBytes(bytes);
    co_await driver.disconnect();
}

// One job through fake print-service programs: which program ran, with what,
// and how the send ended.
struct SendCase {
    // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of a
    // dump of the struct's bytes.
    friend void PrintTo(const SendCase& example, std::ostream* out) { *out << example.name; }

    const char* name = "";
    QString address = {};
    // A case names just the programs whose behaviour matters to it; the first one leaves these
    // three at their defaults and expects the send to succeed.
    test::FakeProgram lpr = {};
    test::FakeProgram backend = {};
    test::FakeProgram queueListing = {};
    QString expectedProgram = {}; // "lpr" or "usb"
    QStringList expectedArguments = {};
    QString expectedDeviceUri = {}; // as the program saw DEVICE_URI
    QString expectedError = {};     // empty: the send succeeds
    QString expectedLaterLog = {};  // a warning logged after the send returned
};

class UsbSend : public ::testing::TestWithParam<SendCase> { };

// Runs a case end to end. The exception is kept instead of ending the test, because what the
// program received is checked after failed sends as well as successful ones.
TEST_P(UsbSend, RunsTheRightProgramWithTheFramedPayloadAndWrapsItsFailure)
{
    const SendCase& example = GetParam();
    test::FakePrintService service;
    service.setLpr(example.lpr);
    service.setUsbBackend(example.backend);
    service.setLpstat(example.queueListing);
    // Set up before the driver exists, so a warning is caught whether it comes during the send or
    // after it.
    test::LogCapture log;
    UsbPrinterDriver driver(service.settings());
    QElapsedTimer elapsed;
    elapsed.start();

    std::optional<PrinterTransportException> failure;
    try {
        test::await(sendOneJob(driver, example.address, receipt));
    } catch (const PrinterTransportException& error) {
        failure = error;
    }

    // In milliseconds. The driver gives up on a hung lpr after 1.5 s, so this leaves a slow
    // machine some room and still fails if the driver waits on a hung program without a limit.
    EXPECT_LT(elapsed.elapsed(), 5000);
    if (example.expectedError.isEmpty()) {
        // The streamed message is evaluated only when the expectation fails, that is, when there
        // is an exception to read.
        EXPECT_FALSE(failure.has_value()) << failure->what();
    } else {
        // An assertion, not an expectation: the lines below dereference the optional, so the test
        // has to stop here if it is empty.
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->kind(), PrinterTransportException::Kind::generic);
        EXPECT_EQ(failure->toString(), example.expectedError);
    }
    if (!example.expectedLaterLog.isEmpty()) {
        // With the backend exiting a second after its start, an empty log here shows that the send
        // returned while the program was still running.
        EXPECT_TRUE(log.linesContaining(example.expectedLaterLog).isEmpty()) << "logged before the backend ended";
        QTimer tick;
        // The log has no signal to wait on, so the timer supplies one, and the condition is looked
        // at again as it ticks.
        tick.start(20ms);
        EXPECT_TRUE(test::waitUntil(&tick, &QTimer::timeout, [&log, &example] {
            return !log.linesContaining(example.expectedLaterLog).isEmpty();
        }));
    }
    // A program left running records its run only as it goes: read the record once it has ended.
    EXPECT_EQ(service.argumentsOf(example.expectedProgram), example.expectedArguments);
    // The lpr cases leave the expected URI empty, so this also checks that no device URI is handed
    // to lpr.
    EXPECT_EQ(service.environmentOf(example.expectedProgram, "DEVICE_URI"), example.expectedDeviceUri);
    // DEVICE_URI has to be added to the inherited environment, not replace it; a program started
    // without PATH could fail to find its own helpers.
    EXPECT_EQ(service.environmentOf(example.expectedProgram, "PATH"), qEnvironmentVariable("PATH"));
    EXPECT_EQ(service.inputOf(example.expectedProgram).toHex(' '), (framing + receipt + framing).toHex(' '));
}

INSTANTIATE_TEST_SUITE_P(
    Programs, UsbSend,
    ::testing::Values(
        SendCase{.name = "a queue prints through lpr",
                 .address = "Kitchen_Printer",
                 .expectedProgram = "lpr",
                 .expectedArguments = {"-P", "Kitchen_Printer", "-l"}},
        SendCase{.name = "a failing lpr fails the send",
                 .address = "Kitchen_Printer",
                 .lpr = {.standardError = "lpr: Error - The printer or class does not exist.\n", .exitCode = 1},
                 .expectedProgram = "lpr",
                 .expectedArguments = {"-P", "Kitchen_Printer", "-l"},
                 .expectedError = "Exception: macOS print failed: Exception: CUPS print error (exit 1): lpr: Error - "
                                  "The printer or class does not exist.\n"},
        SendCase{.name = "lpr still running after its limit is killed",
                 .address = "Kitchen_Printer",
                 .lpr = {.hangs = true},
                 .expectedProgram = "lpr",
                 .expectedArguments = {"-P", "Kitchen_Printer", "-l"},
                 .expectedError = "Exception: macOS print failed: Exception: CUPS print error (no exit within 1.5 s)"},
        SendCase{.name = "a hung queue listing is abandoned",
                 .address = "Bar_Printer",
                 .queueListing = {.hangs = true},
                 .expectedProgram = "lpr",
                 .expectedArguments = {"-P", "Bar_Printer", "-l"}},
        SendCase{.name = "a device URI runs the backend",
                 .address = deviceUri,
                 .expectedProgram = "usb",
                 .expectedArguments = backendArguments,
                 .expectedDeviceUri = deviceUri},
        SendCase{
            .name = "a backend failing within its wait fails the send",
            .address = deviceUri,
            .backend = {.standardError = "DEBUG: no such device", .exitCode = 1},
            .expectedProgram = "usb",
            .expectedArguments = backendArguments,
            .expectedDeviceUri = deviceUri,
            .expectedError =
                "Exception: macOS print failed: Exception: Direct USB backend error (exit 1): DEBUG: no such device"},
        SendCase{.name = "a backend still running counts as sent and its late failure is logged",
                 .address = deviceUri,
                 .backend = {.standardError = "paper out", .exitCode = 3, .secondsBeforeExit = 1.0},
                 .expectedProgram = "usb",
                 .expectedArguments = backendArguments,
                 .expectedDeviceUri = deviceUri,
                 .expectedLaterLog = lateFailure}),
    test::paramCaseName<SendCase>);

// The listings as the print service prints them, and the printers they give.
struct ListingCase {
    friend void PrintTo(const ListingCase& example, std::ostream* out) { *out << example.name; }

    const char* name;
    // No value stands for a listing that failed, an empty string for one that ran and found
    // nothing; the parser accepts both.
    std::optional<QString> deviceListing;
    std::optional<QString> queueListing;
    QList<ListedUsbPrinter> expected;
};

// A direct device has no queue, so its URI fills the queue name too.
ListedUsbPrinter device(const QString& name, const QString& uri)
{
    return {.name = name, .queueName = uri, .deviceUri = uri, .isDirectUsb = true};
}

ListedUsbPrinter queue(const QString& name, const QString& queueName)
{
    return {.name = name, .queueName = queueName};
}

class UsbListing : public ::testing::TestWithParam<ListingCase> { };

// Feeds text straight to the parser, so these cases need neither a process nor an event loop.
TEST_P(UsbListing, ReadsTheDeviceAndQueueListings)
{
    const ListingCase& example = GetParam();

    EXPECT_EQ(UsbPrinterListing::fromOutputs(example.deviceListing, example.queueListing), example.expected);
}

// Decoding comes before slashes turn into blanks, so the escaped slash in ECO%2FII becomes a blank
// as well: "Star Micronics TSP100 ECO II". %ZZ is no valid escape, hence the generic name with the
// URI kept as listed. Duplicates go by address and the first wins: "Again" is dropped in favour of
// "Bar", and so is a queue line that repeats a device's URI.
INSTANTIATE_TEST_SUITE_P(
    Lines, UsbListing,
    ::testing::Values(
        ListingCase{"the first quoted text names the device",
                    R"(direct usb://EPSON/TM-T20II?serial=X1 "EPSON TM-T20II" "EPSON TM-T20II Receipt")",
                    std::nullopt,
                    {device("EPSON TM-T20II", deviceUri)}},
        ListingCase{"without quotes the URI's host and path name it",
                    "direct usb://EPSON/TM-T20II?serial=X1\n",
                    std::nullopt,
                    {device("EPSON TM-T20II", deviceUri)}},
        ListingCase{"host and path are percent-decoded, slashes become blanks",
                    "direct usb://Star%20Micronics/TSP100/ECO%2FII",
                    std::nullopt,
                    {device("Star Micronics TSP100 ECO II", "usb://Star%20Micronics/TSP100/ECO%2FII")}},
        ListingCase{"a URI that does not parse gives the generic name",
                    "direct usb://Bad%ZZ/Printer",
                    std::nullopt,
                    {device("USB Thermal Printer", "usb://Bad%ZZ/Printer")}},
        ListingCase{
            "only direct usb:// lines count, leading blanks aside",
            "network socket://10.0.0.9 \"Net\"\ndirect usb:/EPSON/X\ndirect usbfoo\n   direct usb://A/B \"Bar\"  \n"
            "direct usb://A/B \"Again\"",
            std::nullopt,
            {device("Bar", "usb://A/B")}},
        ListingCase{"queues show blanks for underscores, after the devices, each address once",
                    "direct usb://A/B \"Bar\"",
                    "\n Kitchen_Printer \n\nusb://A/B\nKitchen_Printer\nFront\n\n",
                    {device("Bar", "usb://A/B"), queue("Kitchen Printer", "Kitchen_Printer"), queue("Front", "Front")}},
        ListingCase{"a failed device listing leaves the queues",
                    std::nullopt,
                    "Kitchen_Printer",
                    {queue("Kitchen Printer", "Kitchen_Printer")}},
        ListingCase{"nothing listed", "", "   \n", {}}),
    test::paramCaseName<ListingCase>);

// No backend is set up here, which is what sends the driver to lpinfo. The hung lpstat must cost
// the queues alone, not the devices already found.
TEST(UsbPrinterDriver, ListsDevicesThroughLpinfoWhenTheBackendIsMissingAndAbandonsAHungQueueListing)
{
    test::FakePrintService service;
    service.setLpinfo({.standardOutput = "network socket\ndirect usb://EPSON/TM-T20II?serial=X1 \"EPSON TM-T20II\"\n"});
    service.setLpstat({.hangs = true});
    UsbPrinterDriver driver(service.settings());

    const QList<ListedUsbPrinter> printers = test::await(driver.getUsbPrinters());

    EXPECT_EQ(printers, QList<ListedUsbPrinter>{device("EPSON TM-T20II", deviceUri)});
    EXPECT_EQ(service.argumentsOf("lpinfo"), QStringList{"-v"});
    EXPECT_EQ(service.argumentsOf("lpstat"), QStringList{"-e"});
}

// The shown name has a blank where the queue has an underscore, so connecting has to look the name
// up in the listings to reach Kitchen_Printer.
TEST(UsbPrinterDriver, ConnectsToAListedPrinterByNameAndSendsAgainAfterDisconnect)
{
    test::FakePrintService service;
    service.setUsbBackend({.standardOutput = "direct " + deviceUri + " \"EPSON TM-T20II\"\n"});
    service.setLpstat({.standardOutput = "Kitchen_Printer\n"});
    service.setLpr({});
    UsbPrinterDriver driver(service.settings());

    EXPECT_TRUE(test::await(driver.connect("Kitchen Printer", 0)));
    test::await(driver.disconnect());
    // Disconnecting ends the connection but keeps the resolved address, which is why the send
    // below works without a new connect.
    EXPECT_FALSE(driver.isConnected());
    test::await(driver.sendBytes(receipt));

    EXPECT_EQ(service.argumentsOf("lpr"), (QStringList{"-P", "Kitchen_Printer", "-l"}));
    // A CUPS backend started without arguments lists its devices; a print run would have left five
    // arguments in the record.
    EXPECT_EQ(service.argumentsOf("usb"), QStringList{}) << "only listed, never printed to";
}

// The register brought down while the print service's program still runs:
// the send ends with its driver at once, and the program with it, instead of
// waiting for the program with nothing left to resume into.
TEST(UsbPrinterDriver, DestroyedDuringASendEndsItAtOnce)
{
    test::FakePrintService service;
    service.setUsbBackend({.hangs = true});
    // Held by pointer so the test can destroy the driver while the send's task is still alive.
    auto driver = std::make_unique<UsbPrinterDriver>(service.settings());
    ASSERT_TRUE(test::await(driver->connect(deviceUri, 0)));
    auto sending = driver->sendBytes(receipt);

    driver.reset();

    // Checked before anything is awaited: the destructor itself must have finished the task, with
    // no turn of the event loop in between.
    EXPECT_TRUE(sending.isReady());
    // Awaiting takes the task over, hence the move; the exception stored in it is rethrown here.
    EXPECT_THROW(test::await(std::move(sending)), OwnerGone);
}

// Nothing was connected, so the driver has no address. The state kind, and a message without the
// "macOS print failed" prefix, set this apart from a program that ran and failed.
TEST(UsbPrinterDriver, SendingWithNothingToReachIsAStateError)
{
    test::FakePrintService service;
    UsbPrinterDriver driver(service.settings());

    try {
        test::await(driver.sendBytes(receipt));
        ADD_FAILURE() << "the send succeeded";
    } catch (const PrinterTransportException& error) {
        EXPECT_EQ(error.kind(), PrinterTransportException::Kind::state);
        EXPECT_EQ(error.toString(), "Cannot send bytes: No macOS printer or USB device configured.");
    }
}

} // namespace
