/*
 * Checks what the printer settings sheet decides to show. The banner and the scanner list are pure
 * functions of a discovery state, so their cases fill in a state by hand and compare the whole
 * result. The tab selection runs against the fixture's topology notifier and is judged by the
 * requests that reach the back end.
 */
#include "pos/presentation/screens/printers/printer_settings_controller.h"

#include "pos/presentation/screens/printers/printer_settings_fixture.h"
#include "pos/providers/printer_topology_notifier.h"
#include "pos/repositories/param_case_name.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

namespace {

DiscoveredPrinter printerAt(int host)
{
    DiscoveredPrinter printer;
    printer.id = QStringLiteral("127.0.0.%1:9100").arg(host);
    printer.ipAddress = QStringLiteral("127.0.0.%1").arg(host);
    return printer;
}

struct BannerCase {
    const char* name;
    std::optional<QString> status;
    std::optional<QString> error;
    // The flag in the banner is true for an error and false for a status.
    std::optional<PrinterSettingsBanner> expected;
};

class Banner : public ::testing::TestWithParam<BannerCase> { };

TEST_P(Banner, ShowsTheErrorOverTheStatusAndNothingWithoutEither)
{
    PrinterDiscoveryState discovery;
    discovery.statusMessage = GetParam().status;
    discovery.errorMessage = GetParam().error;

    EXPECT_EQ(PrinterSettingsController::bannerFor(discovery), GetParam().expected);
}

// The last row has both texts, and the error wins; a status left over from an earlier step must
// not hide a failure.
INSTANTIATE_TEST_SUITE_P(
    Texts, Banner,
    ::testing::Values(BannerCase{"none", std::nullopt, std::nullopt, std::nullopt},
                      BannerCase{"status", QStringLiteral("Scan stopped."), std::nullopt,
                                 PrinterSettingsBanner{QStringLiteral("Scan stopped."), false}},
                      BannerCase{"error", std::nullopt, QStringLiteral("Print failed: refused"),
                                 PrinterSettingsBanner{QStringLiteral("Print failed: refused"), true}},
                      BannerCase{"both", QStringLiteral("Scan stopped."), QStringLiteral("Scan failed: down"),
                                 PrinterSettingsBanner{QStringLiteral("Scan failed: down"), true}}),
    test::paramCaseName<BannerCase>);

struct ListCase {
    const char* name;
    PrinterTransportType transport;
    int savedCount;
    int discoveredCount;
    bool isScanning;
    // Compared as a whole, so each row fixes the headers, the flags and the empty texts together.
    ScannerListLayout expected;
};

class ScannerList : public ::testing::TestWithParam<ListCase> { };

TEST_P(ScannerList, FollowsTheTransportTheListsAndTheScan)
{
    const ListCase& list = GetParam();
    PrinterDiscoveryState discovery;
    discovery.selectedTransport = list.transport;
    discovery.isScanning = list.isScanning;
    for (int host = 1; host <= list.savedCount; ++host) {
        discovery.savedPrinters.append(printerAt(host));
    }
    // Discovered printers start at host 101 and saved ones at 1, so the two lists share no id. Two
    // saved and one discovered give .1, .2 and .101.
    for (int host = 1; host <= list.discoveredCount; ++host) {
        discovery.discoveredPrinters.append(printerAt(100 + host));
    }

    EXPECT_EQ(PrinterSettingsController::scannerListFor(discovery), list.expected);
}

// These texts follow the transport alone: the USB row has found a printer and still carries its
// own pair.
const QString networkEmpty = QStringLiteral("No Wi-Fi / Ethernet devices discovered yet.");
const QString networkHint = QStringLiteral("Tap above to search or connect your Wi-Fi / Ethernet thermal printer.");
const QString usbEmpty = QStringLiteral("No USB devices discovered yet.");
const QString usbHint = QStringLiteral("Tap above to search or connect your USB thermal printer.");

// The first flag is true for the network and false for USB. A saved header appears only when
// something is saved, so both rows without saved printers expect none, while the header of
// discovered devices is there even with a count of 0.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ScannerList,
    ::testing::Values(ListCase{"nothing_saved_nothing_found",
                               PrinterTransportType::network,
                               0,
                               0,
                               false,
                               {true, std::nullopt, QStringLiteral("DISCOVERED WI-FI / ETHERNET DEVICES (0)"), false,
                                false, networkEmpty, networkHint}},
                      ListCase{"scanning_found_nothing_yet",
                               PrinterTransportType::network,
                               0,
                               0,
                               true,
                               {true, std::nullopt, QStringLiteral("DISCOVERED WI-FI / ETHERNET DEVICES (0)"), true,
                                true, networkEmpty, networkHint}},
                      ListCase{"usb_lists_every_saved_printer",
                               PrinterTransportType::usb,
                               2,
                               1,
                               false,
                               {false, QStringLiteral("SAVED LOCAL PRINTERS (2)"),
                                QStringLiteral("DISCOVERED USB DEVICES (1)"), false, true, usbEmpty, usbHint}}),
    test::paramCaseName<ListCase>);

class PrinterSettingsControllerTest : public test::PrinterSettingsFixture { };

TEST_F(PrinterSettingsControllerTest, OpensOnTheRolesTabAndEveryRolesTapReloadsTheTopology)
{
    loadedTopology();
    // Drops the requests made by loading, so the log at the end holds only what the taps caused.
    takeRequestLog();
    PrinterSettingsController controller(topology());
    ASSERT_EQ(controller.state().selectedTab, PrinterSettingsTab::roles);

    controller.selectScanner();
    EXPECT_EQ(controller.state().selectedTab, PrinterSettingsTab::scanner);
    controller.selectRoles();
    // The second tap lands on the tab already selected and must still reload.
    controller.selectRoles();

    EXPECT_EQ(controller.state().selectedTab, PrinterSettingsTab::roles);
    // The taps do not wait for their reloads, so the test does before it reads the log. Exactly
    // two entries also show that neither building the controller nor choosing the scanner asks for
    // the topology.
    ASSERT_TRUE(_backend.waitForRequests(QStringLiteral("GET"), QStringLiteral("/printers/topology"), 2));
    EXPECT_EQ(takeRequestLog(), QStringList({"GET /printers/topology", "GET /printers/topology"}));
}

} // namespace
