/*
 * Checks how discovered printers get their numbers, how those numbers become selectable options,
 * and how role choices travel through the controller. The first two suites call static functions
 * on hand-built printers and need no back end. The fixture-based tests load the topology first,
 * then build a controller over that same notifier. Choices made through the controller are read
 * back both from its state and from the notifier's active configuration, so the two must agree.
 */
#include "pos/presentation/screens/printers/role_assignment_controller.h"

#include "pos/presentation/screens/printers/printer_settings_fixture.h"
#include "pos/providers/printer_topology_notifier.h"
#include "pos/repositories/param_case_name.h"
#include "pos/services/printer/models/printer_number.h"
#include "support/await.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

namespace {

// Leaves the server id empty unless one is passed, so by default the number has to come from the
// id text. Port, transport and sharing keep their defaults until a test sets them.
DiscoveredPrinter printerWithId(const QString& id, std::optional<qint64> serverId = std::nullopt)
{
    DiscoveredPrinter printer;
    printer.id = id;
    printer.serverId = serverId;
    printer.name = QStringLiteral("Printer ") + id;
    printer.ipAddress = QStringLiteral("127.0.0.9");
    return printer;
}

// One row gives a printer's identity and the number it must produce; the same number must also be
// offered as an option and be selectable.
struct NumberCase {
    const char* name;
    QString id;
    std::optional<qint64> serverId;
    qint64 expected;
};

class PrinterNumbers : public ::testing::TestWithParam<NumberCase> { };

// The hashed numbers are 32-bit FNV-1a of the id's UTF-8 bytes, kept to 31
// bits: the same on every run, so a saved role finds its printer again.
TEST_P(PrinterNumbers, AreTheServerIdElseTheIdAsAnIntegerElseTheStableHash)
{
    const NumberCase& number = GetParam();
    const DiscoveredPrinter printer = printerWithId(number.id, number.serverId);

    EXPECT_EQ(PrinterNumber::of(printer), number.expected);
    const PrinterChoice choice = RoleAssignmentController::choiceFor({printer}, number.expected);
    // Stops the test here if the list is not exactly one long, because the next line indexes it.
    ASSERT_EQ(choice.options.size(), 1);
    EXPECT_EQ(choice.options[0].number, number.expected);
    EXPECT_EQ(choice.selected, number.expected);
}

// The same address appears twice on purpose: with server id 7 it gives 7, without one it gives its
// hash. The empty id hashes no bytes, so it keeps the FNV-1a starting value 2166136261, and
// dropping the top bit leaves 18652613.
INSTANTIATE_TEST_SUITE_P(
    Ids, PrinterNumbers,
    ::testing::Values(NumberCase{"server_id_wins", QStringLiteral("127.0.0.1:9100"), 7, 7},
                      NumberCase{"decimal_id", QStringLiteral("42"), std::nullopt, 42},
                      NumberCase{"signed_id", QStringLiteral("+15"), std::nullopt, 15},
                      NumberCase{"address_id", QStringLiteral("127.0.0.1:9100"), std::nullopt, 315509354},
                      NumberCase{"high_bit_dropped", QStringLiteral("usb_Café_POS"), std::nullopt, 801691881},
                      NumberCase{"empty_id", QString(), std::nullopt, 18652613}),
    test::paramCaseName<NumberCase>);

TEST(PrinterChoices, OfferEachNumberOnceAndShowNoneForANumberNoPrinterHas)
{
    DiscoveredPrinter counter = printerWithId(QStringLiteral("11"), 11);
    counter.name = QStringLiteral("Counter");
    counter.port = 9100;
    // Shares server id 11 with the first printer although its own id is an address. The first in
    // the list wins, so only "Counter" is offered and "Counter (saved)" disappears.
    DiscoveredPrinter sameNumber = printerWithId(QStringLiteral("127.0.0.9:9100"), 11);
    sameNumber.name = QStringLiteral("Counter (saved)");
    DiscoveredPrinter usb = printerWithId(QStringLiteral("usb_POS-58"));
    usb.name = QStringLiteral("POS-58");
    usb.transport = PrinterTransportType::usb;
    usb.isShared = true;
    const QList<DiscoveredPrinter> printers = {counter, sameNumber, usb};

    const PrinterChoice chosen = RoleAssignmentController::choiceFor(printers, 11);
    const PrinterChoice unknown = RoleAssignmentController::choiceFor(printers, 99);
    const PrinterChoice none = RoleAssignmentController::choiceFor(printers, std::nullopt);

    // This printer has no server id and its id is not an integer, so its number is a hash; asking
    // for it here avoids hard-coding the value.
    const qint64 usbNumber = PrinterNumber::of(usb);
    EXPECT_EQ(chosen.options,
              QList<PrinterOption>(
                  {{11, QStringLiteral("Counter"), QStringLiteral("127.0.0.9:9100"), false, false},
                   {usbNumber, QStringLiteral("POS-58"), QStringLiteral("USB (POS-58) (Shared)"), true, true}}));
    EXPECT_EQ(chosen.selected, 11);
    EXPECT_EQ(unknown.selected, std::nullopt);
    EXPECT_EQ(none.selected, std::nullopt);
}

class RoleAssignmentControllerTest : public test::PrinterSettingsFixture { };

// The seed branch: station 1 "Hot Kitchen" with printer 12, station 2
// "Drinks Bar" with printer 13, and this terminal's entries for both.
TEST_F(RoleAssignmentControllerTest, AStationShowsItsEntryElseTheBranchPrinterItWasGiven)
{
    loadedTopology();
    RoleAssignmentController controller(topology());
    ASSERT_EQ(controller.state().stations.size(), 2);
    EXPECT_EQ(controller.state().stations[0].name, QStringLiteral("Hot Kitchen"));
    EXPECT_TRUE(controller.state().stations[0].isDefault);
    EXPECT_EQ(controller.state().stations[0].categoryNames, QStringList({"Karahi & Handi", "BBQ", "Breads"}));

    // Printer 13 differs from the branch's own printer 12, so seeing 13 proves that the terminal's
    // entry takes precedence.
    controller.chooseStationPrinter(1, 13);
    EXPECT_EQ(controller.state().stations[0].printer.selected, 13);

    // Clearing removes the station_1 entry instead of storing an empty one. The selection then
    // falls back to 12, and station 2's entry is untouched.
    controller.chooseStationPrinter(1, std::nullopt);
    EXPECT_EQ(controller.state().stations[0].printer.selected, 12);
    EXPECT_EQ(topology().state().activeConfig.stationPrinters, StationPrinterList({{QStringLiteral("station_2"), 13}}));
}

TEST_F(RoleAssignmentControllerTest, ChoicesChangeTheConfigurationAtOnce)
{
    loadedTopology();
    RoleAssignmentController controller(topology());

    // Unlike a station, a cleared cashier role has no fallback here: it stays unselected in both
    // the configuration and the controller state.
    controller.chooseCashierPrinter(std::nullopt);
    controller.setOpensCashDrawerOnCash(false);
    controller.chooseRoutingMode(KitchenRoutingMode::single);
    controller.chooseBaseKitchenPrinter(13);

    // No save has been called at this point, so these values come from the choices alone.
    const TerminalPrinterConfig& config = topology().state().activeConfig;
    EXPECT_EQ(config.cashierPrinterId, std::nullopt);
    EXPECT_FALSE(config.openCashDrawerOnCash);
    EXPECT_EQ(config.kitchenRoutingMode, KitchenRoutingMode::single);
    EXPECT_EQ(config.baseKitchenPrinterId, 13);
    EXPECT_EQ(controller.state().cashier.selected, std::nullopt);
    EXPECT_EQ(controller.state().baseKitchen.selected, 13);
}

TEST_F(RoleAssignmentControllerTest, SavingSaysWhetherTheRolesReachedTheBackEndAndResendsThemLater)
{
    loadedTopology();
    RoleAssignmentController controller(topology());
    controller.chooseCashierPrinter(13);
    EXPECT_EQ(test::await(controller.save()), RoleAssignmentController::savedNotice);

    disconnectBackend();
    // Choosing 12 after 13 was saved lets the later check tell the unsent choice from the one
    // already delivered.
    controller.chooseCashierPrinter(12);
    EXPECT_EQ(test::await(controller.save()), RoleAssignmentController::savedOfflineNotice);
    EXPECT_FALSE(controller.state().isSaving);

    reconnectBackend();
    // Empties the log so that the counts below cover only what the reload sends.
    takeRequestLog();
    // Loading the topology is enough to resend the pending roles, with no second save. The fetch
    // goes out first and the post follows, and the fetched data must not overwrite the local
    // choice of 12.
    test::await(topology().loadTopology());
    const QList<test::RecordedRequest> resent =
        _backend.requestsTo(QStringLiteral("POST"), QStringLiteral("/printers/terminal-config"));
    ASSERT_EQ(resent.size(), 1);
    EXPECT_EQ(resent[0].json().value("cashier_printer_id", Json()), Json(12));
    EXPECT_EQ(takeRequestLog(), QStringList({"GET /printers/topology", "POST /printers/terminal-config"}));
    EXPECT_EQ(controller.state().cashier.selected, 12);
}

} // namespace
