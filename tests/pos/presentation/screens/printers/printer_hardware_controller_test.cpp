/*
 * Checks the logic behind the hardware scanner tab: first the static functions that turn progress,
 * transport, typed text and latency into what is shown, then saving and removing over the
 * fixture's real notifiers. A printer can be known in two places, the terminal's own saved list in
 * discovery and the branch's list in the topology, and isSaved answers yes for either. The fixture
 * tests therefore load the topology before they disconnect the back end.
 */
#include "pos/presentation/screens/printers/printer_hardware_controller.h"

#include "pos/presentation/screens/printers/printer_settings_fixture.h"
#include "pos/providers/printer_topology_notifier.h"
#include "pos/services/printer/models/printer_number.h"
#include "support/await.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

namespace {

// Cut off, not rounded: 0.379 gives 37% and 0.996 stays at 99%, so 100% is kept for a finished
// scan. The row 0.29 guards against binary fractions: 0.29 * 100 comes out just below 29, and a
// bare cast would show 28%.
TEST(ScanPercentage, IsTheWholePartOfTheProgress)
{
    const struct {
        double progress;
        const char* expected;
    } cases[] = {{0, "0%"}, {0.379, "37%"}, {0.29, "29%"}, {0.996, "99%"}, {1, "100%"}};
    for (const auto& testCase : cases) {
        EXPECT_EQ(PrinterHardwareController::percentText(testCase.progress), testCase.expected) << testCase.progress;
    }
}

TEST(ScannerTexts, NameTheTransportAndShowAPercentageForTheNetworkOnly)
{
    const ScannerCardTexts network = PrinterHardwareController::scannerTextsFor(PrinterTransportType::network);
    const ScannerCardTexts usb = PrinterHardwareController::scannerTextsFor(PrinterTransportType::usb);

    EXPECT_EQ(network.startLabel, "Search for Printers on Wi-Fi");
    EXPECT_EQ(network.searchingText, "Searching your Wi-Fi network...");
    EXPECT_TRUE(network.showsPercent);
    EXPECT_EQ(usb.startLabel, "Detect Connected USB Printers");
    EXPECT_EQ(usb.searchingText, "Detecting connected USB ports...");
    EXPECT_FALSE(usb.showsPercent);
}

// The id is the trimmed text plus ":9100", so even empty input yields a printer, with the id
// ":9100". It counts as online although nothing has been contacted, and has no server id because
// the branch does not know it.
TEST(ManualPrinter, IsTheTrimmedTextOnPort9100AndIsNotValidated)
{
    const struct {
        const char* typed;
        const char* id;
        const char* address;
    } cases[] = {{"  127.0.1.7 ", "127.0.1.7:9100", "127.0.1.7"},
                 {"not an address", "not an address:9100", "not an address"},
                 {"", ":9100", ""}};
    for (const auto& testCase : cases) {
        const DiscoveredPrinter printer =
            PrinterHardwareController::manualPrinter(QString::fromUtf8(testCase.typed), PrinterPaperWidth::mm58);
        EXPECT_EQ(printer.id, testCase.id);
        EXPECT_EQ(printer.ipAddress, testCase.address);
        EXPECT_EQ(printer.port, 9100);
        EXPECT_EQ(printer.name, "Kitchen / Counter Printer");
        EXPECT_EQ(printer.paperWidth, PrinterPaperWidth::mm58);
        EXPECT_TRUE(printer.isOnline);
        EXPECT_FALSE(printer.isSaved);
        EXPECT_EQ(printer.serverId, std::nullopt);
    }
    EXPECT_EQ(PrinterHardwareController::defaultManualAddress(QStringLiteral("192.168.0")), "192.168.0.201");
}

TEST(LatencyBadges, ShowTheTimeWhenOnlineOfflineWhenNotAndNothingUnmeasured)
{
    DiscoveredPrinter printer;
    EXPECT_EQ(PrinterHardwareController::latencyBadgeFor(printer), std::nullopt);
    printer.latencyMs = 12;
    printer.isOnline = true;
    EXPECT_EQ(PrinterHardwareController::latencyBadgeFor(printer), LatencyBadge({QStringLiteral("12ms"), true}));
    // The 12 ms measured before are still in the printer, but the badge must not show a time for
    // one that is offline.
    printer.isOnline = false;
    EXPECT_EQ(PrinterHardwareController::latencyBadgeFor(printer), LatencyBadge({QStringLiteral("Offline"), false}));
}

class PrinterHardwareControllerTest : public test::PrinterSettingsFixture {
protected:
    PrinterHardwareController& controller()
    {
        // Built on the first call, after the test's own set-up, and the same controller from then
        // on.
        if (!_controller) {
            _controller = std::make_unique<PrinterHardwareController>(discovery(), topology());
        }
        return *_controller;
    }

    // As a member of the derived class it is destroyed before the base fixture, and so before the
    // notifiers it was built on.
    std::unique_ptr<PrinterHardwareController> _controller;
};

TEST_F(PrinterHardwareControllerTest, SavingOfflineKeepsTheDerivedNumberWithoutAServerIdAndCountsAsSaved)
{
    loadedTopology();
    disconnectBackend();
    const DiscoveredPrinter typed =
        PrinterHardwareController::manualPrinter(QStringLiteral("127.0.1.9"), PrinterPaperWidth::mm80);
    EXPECT_FALSE(controller().isSaved(typed));

    const QString notice = test::await(controller().savePrinter(typed));

    EXPECT_EQ(notice, "Printer \"Kitchen / Counter Printer\" saved! Now available in Terminal Roles.");
    ASSERT_EQ(discovery().state().savedPrinters.size(), 1);
    EXPECT_EQ(discovery().state().savedPrinters[0].serverId, std::nullopt);
    EXPECT_TRUE(controller().isSaved(typed));
    const QList<DiscoveredPrinter> available = topology().state().availablePrinters();
    EXPECT_TRUE(std::any_of(available.cbegin(), available.cend(), [&typed](const DiscoveredPrinter& printer) {
        return PrinterNumber::of(printer) == PrinterNumber::stableHash(typed.id);
    }));
}

TEST_F(PrinterHardwareControllerTest, RemovingForgetsALocalPrinterButABranchPrinterStillCountsAsSaved)
{
    loadedTopology();
    const DiscoveredPrinter local =
        PrinterHardwareController::manualPrinter(QStringLiteral("127.0.1.9"), PrinterPaperWidth::mm80);
    // Cut off before the save, so that this printer is known to the terminal alone.
    disconnectBackend();
    test::await(controller().savePrinter(local));
    // A copy of a printer the branch already lists, saved on the terminal as well, so it is known
    // in both places.
    DiscoveredPrinter branch = topology().state().availablePrinters().first();
    test::await(discovery().savePrinter(branch));

    test::await(controller().removeSavedPrinter(local.id));
    test::await(controller().removeSavedPrinter(branch.id));

    EXPECT_TRUE(discovery().state().savedPrinters.isEmpty());
    EXPECT_FALSE(controller().isSaved(local));
    // Clears the copy's own flag, so the answer below has to come from the branch's list.
    branch.isSaved = false;
    EXPECT_TRUE(controller().isSaved(branch));
}

} // namespace
