/*
 * Runs print jobs through the dispatcher against printers on loopback ports and compares what
 * arrives with what the encoders make of the same data. Jobs take one of two ways: cashier
 * documents go to the printer the terminal's roles name, while kitchen dockets are split by
 * station and category first. A test serves its topology before it prints, since routing reads
 * printers, stations and roles from there. The later tests leave routing aside and queue raw bytes
 * straight onto an endpoint, to check order, waits, failures, and what becomes of waiting jobs
 * when the dispatcher is destroyed.
 */
#include "pos/services/printer/dispatch/printer_order_dispatcher.h"

#include "core/config/terminal_config_service.h"
#include "engine/while_alive.h"
#include "pos/providers/catalog_notifier.h"
#include "pos/providers/config_provider.h"
#include "pos/providers/pos_settings_notifier.h"
#include "pos/providers/printer_discovery_notifier.h"
#include "pos/providers/printer_dispatch_provider.h"
#include "pos/services/printer/dispatch/printing_fixture.h"
#include "pos/services/printer/encoders/escpos_receipt_encoder.h"
#include "pos/services/printer/encoders/escpos_report_encoder.h"
#include "pos/services/printer/models/printer_number.h"
#include "pos/services/printer/print_document_factory.h"
#include "pos/services/printer/printer_local_storage.h"
#include "support/await.h"
#include "support/capture_printer.h"
#include "support/loopback.h"
#include "support/loopback_sockets.h"
#include "support/manual_clock.h"
#include "support/qstring_printer.h"
#include "support/wait_until.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <ostream>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Expected wire data is this prefix plus the encoder's bytes, while a result's rawBytes() is
// compared without it, so a retry does not carry the prefix twice.
const QByteArray wake("\x18\x1b\x40", 3); // what the network driver sends on connecting

// Roles for a terminal that prints at the counter alone. With no base kitchen printer and no
// station printers, whatever reaches the cashier printer got there through cashier_printer_id.
Json cashierOnly(qint64 cashierId, bool opensDrawer = true)
{
    return Json{{"cashier_printer_id", cashierId},
                {"open_cash_drawer_on_cash", opensDrawer},
                {"kitchen_routing_mode", "single"},
                {"base_kitchen_printer_id", nullptr},
                {"station_printers", Json::object()}};
}

// Amounts agree with each other: 1500 tendered less the total of 1200 leaves 300 change. Equal
// arguments give equal results, so a case can build the sale once for the job and again for the
// expected bytes.
CheckoutResult checkout(const QString& paymentMethod)
{
    CheckoutResult result;
    result.orderId = 1001;
    result.orderNumber = QStringLiteral("INV-1001");
    result.paymentMethod = paymentMethod;
    result.subtotal = 1200;
    result.total = 1200;
    result.amountTendered = 1500;
    result.changeDue = 300;
    return result;
}

// The name matters beyond the document's body: it also stands in the title of the two credit
// documents.
CustomerModel customer()
{
    CustomerModel model;
    model.id = 501;
    model.name = QStringLiteral("Ayesha Khan");
    return model;
}

// The name doubles as the line's id, so lines put in one cart need different names. The batch
// number 56 is the one fired() gives its batch.
CartItem line(const QString& name, qint64 quantity = 1)
{
    CartItem item;
    item.lineId = name;
    item.name = name;
    item.quantity = quantity;
    item.orderBatchId = 56;
    return item;
}

// Shared base of the tests here. Its builders make the expected payloads by hand or through the
// document factory, so the dispatcher's output is held against something it did not produce
// itself.
class PrinterOrderDispatcherTest : public test::PrintingFixture {
public:
    // For the expected documents of the case tables.
    const Clock& clock() const { return _clock; }
    using PrintingFixture::loadedTopology;
    // The provider's dispatcher, wired as the fixture sets it up. Tests that must control the
    // queue's clock or the dispatcher's lifetime construct their own instead.
    PrinterOrderDispatcher& dispatcher() { return read(printerOrderDispatcherProvider); }
    const TerminalConfigService& config() { return read(terminalConfigServiceProvider); }
    PosSettingsModel settings() { return read(posSettingsProvider).state(); }

    // Blocks until the job has run to its end, so a test can look at the result and the printers
    // straight after it. An exception from the job comes out of this call.
    PrintDispatchResult print(PrintJob job) { return test::await(dispatcher().print(std::move(job))); }

    // The drawer flag is the caller's to state, not worked out here from the payment, so a wrong
    // drawer decision in the dispatcher shows up as differing bytes.
    QByteArray receiptBytes(const ReceiptPrintPayload& payload, bool opensDrawer,
                            PrinterPaperWidth width = PrinterPaperWidth::mm80)
    {
        return EscPosReceiptEncoder::generateCustomerReceipt(payload, opensDrawer, true, width);
    }

    // Order number, table and round repeat what fired() and the "T4" of the fire jobs supply. A
    // change to one side must be made on the other, or the dockets no longer match byte for byte.
    KitchenDocketPayload docket(const QString& station, QList<CartItem> lines)
    {
        KitchenDocketPayload payload;
        payload.stationName = station;
        payload.orderNumber = QStringLiteral("INV-1001");
        payload.orderType = QStringLiteral("dinein");
        payload.tableNumber = QStringLiteral("T4");
        payload.roundNumber = 2;
        // Taken from the fixture's clock, because the printed time is part of the compared bytes.
        payload.printTime = _clock.now();
        for (const CartItem& item : lines) {
            payload.items.append(KitchenDocketItemPayload::fromCartItem(item));
        }
        return payload;
    }

    // Batch number 2 is what the expected docket shows as round 2.
    FireBatchResult fired(QList<CartItem> lines)
    {
        FireBatchResult result;
        result.batchId = 56;
        result.batchNumber = 2;
        result.orderId = 1001;
        result.orderNumber = QStringLiteral("INV-1001");
        result.items = std::move(lines);
        return result;
    }

    test::CapturePrinter _cashier;
};

// One cashier document: the job, the bytes its encoder makes for an 80 mm
// cashier printer and the title of the sent job.
struct CashierCase {
    const char* name;
    // Job and expected bytes are functions, not values, because the table is built before a
    // fixture exists. The expected bytes need the running test's settings, configuration and
    // clock.
    std::function<PrintJob()> job;
    std::function<QByteArray(PrinterOrderDispatcherTest&)> expectedBytes;
    QString title;
};

class CashierDocuments : public PrinterOrderDispatcherTest, public ::testing::WithParamInterface<CashierCase> { };

TEST_P(CashierDocuments, ReachTheCashierPrinterAsTheEncodersBytesUnderTheirTitle)
{
    // Has to come before the expected bytes are built: the credit settlement case reads the active
    // configuration out of the loaded topology.
    serveTopology({branchPrinter(11, "Counter Receipt", _cashier.port())}, Json::array(), cashierOnly(11));
    const CashierCase& document = GetParam();
    // Worked out before printing, so nothing the print changes can leak into the expectation.
    const QByteArray expected = document.expectedBytes(*this);

    const PrintDispatchResult result = print(document.job());

    EXPECT_TRUE(result.isSuccess()) << result.error().value_or(QString()).toStdString();
    EXPECT_EQ(result.jobTitle(), document.title);
    EXPECT_EQ(result.slot(), PrinterRoleSlot::cashier);
    EXPECT_EQ(result.rawBytes(), expected);
    // The result could claim bytes that were never sent, so the data the printer received is
    // checked as well, with the connection prefix in front.
    EXPECT_EQ(test::await(_cashier.nextJob()), wake + expected);
}

// Shift 41 is the one value set, and the report's title is made from it: "X-Report (Shift #41)".
XReportData xReport()
{
    XReportData data;
    data.shiftId = 41;
    return data;
}

ZReportData zReport()
{
    ZReportData data;
    data.shiftId = 41;
    return data;
}

// The drop's id 9 ends up in the title, "Cash Drop Voucher (#9)". The amount is not part of it and
// travels in the job.
CashDropResult cashDrop()
{
    CashDropResult result;
    result.success = true;
    result.cashDropId = 9;
    return result;
}

// Carries no order number, so the guest check's expected title asks displayOrderNumber() for the
// text instead of spelling it out.
OrderDetail storedOrder()
{
    OrderDetail order;
    order.orderId = 1001;
    order.paymentMethod = QStringLiteral("cash");
    return order;
}

INSTANTIATE_TEST_SUITE_P(
    EveryKind, CashierDocuments,
    ::testing::Values(
        CashierCase{"receipt",
                    [] {
                        return PrintJob{CheckoutPrintJob{checkout("cash"), PrintOrderType::receipt}};
                    },
                    [](PrinterOrderDispatcherTest& fixture) {
                        // A cash sale under roles that allow the drawer, since cashierOnly()
                        // allows it by default: the one document in this table that expects
                        // receiptBytes() to open it.
                        return fixture.receiptBytes(
                            PrintDocumentFactory::buildCustomerReceiptFromCheckout(
                                checkout("cash"), fixture.config(), fixture.settings(), false, {}, fixture.clock()),
                            true);
                    },
                    "Customer Receipt (INV-1001)"},
        CashierCase{"reprint",
                    [] {
                        return PrintJob{CheckoutPrintJob{checkout("cash"), PrintOrderType::reprintReceipt}};
                    },
                    [](PrinterOrderDispatcherTest& fixture) {
                        // Differs from the first sale in two flags: the receipt is built as a
                        // reprint, and the drawer stays shut although the payment was cash. The
                        // title is the same for both.
                        return fixture.receiptBytes(
                            PrintDocumentFactory::buildCustomerReceiptFromCheckout(
                                checkout("cash"), fixture.config(), fixture.settings(), true, {}, fixture.clock()),
                            false);
                    },
                    "Customer Receipt (INV-1001)"},
        CashierCase{"guest check",
                    [] {
                        return PrintJob{OrderDetailPrintJob{storedOrder(), PrintOrderType::provisionalGuestCheck}};
                    },
                    [](PrinterOrderDispatcherTest& fixture) {
                        // The order was paid in cash, yet a provisional check expects no drawer
                        // kick. Its title starts with "Guest Check" instead of "Customer Receipt".
                        const ReceiptPrintPayload payload = PrintDocumentFactory::buildCustomerReceiptFromOrderDetail(
                            storedOrder(), fixture.config(), fixture.settings(), {}, {.isProvisional = true});
                        return fixture.receiptBytes(payload, false);
                    },
                    "Guest Check (" + storedOrder().displayOrderNumber() + ")"},
        CashierCase{"X-report", [] { return PrintJob{XReportPrintJob{xReport()}}; },
                    [](PrinterOrderDispatcherTest& fixture) {
                        return PrintDocumentFactory::buildXReport(xReport(), fixture.config(), PrinterPaperWidth::mm80,
                                                                  fixture.settings(), fixture.clock());
                    },
                    "X-Report (Shift #41)"},
        CashierCase{"Z-report", [] { return PrintJob{ZReportPrintJob{zReport()}}; },
                    [](PrinterOrderDispatcherTest& fixture) {
                        return PrintDocumentFactory::buildZReport(zReport(), fixture.config(), PrinterPaperWidth::mm80,
                                                                  fixture.settings(), fixture.clock());
                    },
                    "Z-Report (Shift #41)"},
        CashierCase{"cash drop voucher",
                    [] {
                        return PrintJob{CashDropPrintJob{cashDrop(), "Bilal Ahmed", "paid_out", 250, "Milk"}};
                    },
                    [](PrinterOrderDispatcherTest& fixture) {
                        // The builder takes its arguments in another order than the job holds
                        // them: the job has type, amount, note, the builder note, amount, type.
                        // Keep that in mind when changing either call.
                        return PrintDocumentFactory::buildCashDropVoucher(cashDrop(), "Bilal Ahmed", fixture.config(),
                                                                          PrinterPaperWidth::mm80, fixture.settings(),
                                                                          "Milk", 250, "paid_out", fixture.clock());
                    },
                    "Cash Drop Voucher (#9)"},
        CashierCase{"credit settlement",
                    [] {
                        return PrintJob{KhataPrintJob{KhataSettleResult{}, customer(), "Cash"}};
                    },
                    [](PrinterOrderDispatcherTest& fixture) {
                        // Reads the active configuration from the served topology, which is why
                        // the fixture makes loadedTopology() public.
                        return PrintDocumentFactory::buildKhataSettlementReceipt(
                            KhataSettleResult{}, customer(), fixture.loadedTopology().activeConfig, fixture.config(),
                            true, PrinterPaperWidth::mm80, fixture.settings(), fixture.clock());
                    },
                    "Khata Settlement Receipt (Ayesha Khan)"},
        CashierCase{"credit statement",
                    [] {
                        // The job takes 1800 before 5000 and the encoder takes 5000 first. The two
                        // values differ so that mixing them up would change the printed bytes.
                        return PrintJob{KhataStatementPrintJob{customer(), {}, 1800, 5000, "Karahi Corner", "Gulberg"}};
                    },
                    [](PrinterOrderDispatcherTest& fixture) {
                        // No cashier on the job: the signed-in staff member's name.
                        return EscPosReportEncoder::encodeKhataStatement(
                            customer(), {}, 5000, 1800, "Karahi Corner", "Gulberg", "Bilal Ahmed", true, std::nullopt,
                            PrinterPaperWidth::mm80, fixture.clock().now());
                    },
                    "Khata Statement (Ayesha Khan)"}),
    [](const auto& testCase) {
        // GoogleTest accepts letters, digits and underscores in a parameter's name, so "guest
        // check" becomes "guest_check" and "X-report" becomes "X_report". Names must still differ
        // after this replacement.
        std::string name = testCase.param.name;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
        return name;
    });

// Whether a customer receipt kicks the drawer.
struct DrawerCase {
    const char* name;
    QString paymentMethod;
    PrintOrderType type;
    // Goes into the served roles as open_cash_drawer_on_cash, while opensDrawer is the outcome the
    // case expects.
    bool isDrawerOnCash;
    bool opensDrawer;
};

class ReceiptDrawer : public PrinterOrderDispatcherTest, public ::testing::WithParamInterface<DrawerCase> { };

TEST_P(ReceiptDrawer, OpensOnlyForACashSaleWhenTheRolesSaySo)
{
    const DrawerCase& sale = GetParam();
    // The flag comes from the case here, in place of the default that cashierOnly() would use.
    serveTopology({branchPrinter(11, "Counter Receipt", _cashier.port())}, Json::array(),
                  cashierOnly(11, sale.isDrawerOnCash));
    // A reprint differs in the receipt's content as well as in the drawer, so the expected payload
    // has to be built as one too. Otherwise the bytes would differ for a reason unrelated to the
    // drawer.
    const bool isReprint = sale.type == PrintOrderType::reprintReceipt;
    const QByteArray expected =
        receiptBytes(PrintDocumentFactory::buildCustomerReceiptFromCheckout(checkout(sale.paymentMethod), config(),
                                                                            settings(), isReprint, {}, _clock),
                     sale.opensDrawer);

    const PrintDispatchResult result = print(CheckoutPrintJob{checkout(sale.paymentMethod), sale.type});

    EXPECT_EQ(result.rawBytes(), expected);
    EXPECT_EQ(test::await(_cashier.nextJob()), wake + expected);
}

// The first row meets all the conditions, and each other row breaks exactly one: payment by card,
// a reprint, or the flag switched off in the roles.
INSTANTIATE_TEST_SUITE_P(Sales, ReceiptDrawer,
                         ::testing::Values(DrawerCase{"cash", "cash", PrintOrderType::receipt, true, true},
                                           DrawerCase{"card", "card", PrintOrderType::receipt, true, false},
                                           DrawerCase{"reprint", "cash", PrintOrderType::reprintReceipt, true, false},
                                           DrawerCase{"flagOff", "cash", PrintOrderType::receipt, false, false}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(PrinterOrderDispatcherTest, AUsbCashierPrinterNeverFetchesTheLogo)
{
    // Points at the test's own back end, so that a fetch of the logo would be recorded there.
    const QString logoUrl = _backend.apiBaseUrl() + QStringLiteral("/logo.png");
    read(posSettingsProvider).updateFromBootstrap(Json{{"settings", {{"logo", logoUrl.toStdString()}}}});
    DiscoveredPrinter usb = branchPrinter(15, "Counter USB", 0);
    // Turns a network printer into a USB one: the transport is switched and the address replaced
    // by a device path, with port 0 because there is none to connect to.
    usb.transport = PrinterTransportType::usb;
    usb.ipAddress = QStringLiteral("usb://Generic/POS-58");
    serveTopology({usb}, Json::array(), cashierOnly(15));
    // Loads the topology ahead of the print, so that clearing the requests next leaves just those
    // made from the print onwards.
    loadedTopology();
    _backend.clearRequests();

    // The outcome is left unchecked: what counts is which requests the print made, not whether the
    // device took the receipt.
    print(CheckoutPrintJob{checkout("cash"), PrintOrderType::receipt});

    EXPECT_TRUE(_backend.requestsTo(QStringLiteral("GET"), QStringLiteral("/logo.png")).isEmpty());
}

TEST_F(PrinterOrderDispatcherTest, AMissingCashierPrinterIsNotConfigured)
{
    // The roles name printer 99 while the branch has only printer 11. The dispatcher must report
    // that and not fall back to the printer that does exist.
    serveTopology({branchPrinter(11, "Counter Receipt", _cashier.port())}, Json::array(), cashierOnly(99));

    const PrintDispatchResult result = print(OrderDetailPrintJob{storedOrder(), PrintOrderType::receipt});

    EXPECT_TRUE(result.isNotConfigured());
    EXPECT_EQ(result.error(), QStringLiteral("No cashier receipt printer configured for this terminal."));
    // With no printer found the title stays general: it has no order number in brackets, unlike
    // the titles of printed receipts.
    EXPECT_EQ(result.jobTitle(), QStringLiteral("Customer Receipt"));
    EXPECT_FALSE(result.printer().has_value());
}

// Two station printers on different ports and a base kitchen printer.
class KitchenRouting : public PrinterOrderDispatcherTest {
protected:
    KitchenRouting()
    {
        // The catalogue puts karahi and kebab in the hot kitchen's categories, lemonade in the bar's.
        test::await(read(catalogProvider).loadCatalog());
    }

    // Serves three printers in multi mode. Without a base printer id the role is written as JSON
    // null, while printer 14 stays in the branch's list: it exists but has no part to play.
    void serveStations(std::optional<qint64> basePrinterId)
    {
        const Json stations =
            Json::array({{{"id", 1}, {"name", "Hot Kitchen"}, {"printer_id", 12}, {"category_ids", {1, 2, 3}}},
                         {{"id", 2}, {"name", "Drinks Bar"}, {"printer_id", 13}, {"category_ids", {4}}}});
        serveTopology({branchPrinter(12, "Hot Kitchen", _hot.port()),
                       branchPrinter(13, "Drinks Bar", _bar.port(), PrinterPaperWidth::mm58),
                       branchPrinter(14, "Pass", _base.port())},
                      stations,
                      Json{{"cashier_printer_id", nullptr},
                           {"kitchen_routing_mode", "multi"},
                           {"base_kitchen_printer_id", basePrinterId ? Json(*basePrinterId) : Json()},
                           {"station_printers", {{"station_1", 12}, {"station_2", 13}}}});
    }

    // Tests refer to these by index: 0 and 3 belong to the hot kitchen, 1 to the bar, and 2
    // matches no station and falls to the base printer. Keep the order when adding lines.
    const QList<CartItem> _lines{line("Chicken Karahi", 2), line("Mint Lemonade"), line("Off-menu Special"),
                                 line("seekh kebab (4 pcs)")};
    test::CapturePrinter _hot;
    test::CapturePrinter _bar;
    test::CapturePrinter _base;
};

TEST_F(KitchenRouting, EachPrinterGetsExactlyItsStationsDocketInRoutingOrder)
{
    serveStations(14);

    const PrintDispatchResult result = print(KitchenFirePrintJob{fired(_lines), QStringLiteral("T4")});

    const QByteArray hot = EscPosReceiptEncoder::generateKitchenDocket(docket("Hot Kitchen", {_lines[0], _lines[3]}),
                                                                       PrinterPaperWidth::mm80);
    const QByteArray bar =
        EscPosReceiptEncoder::generateKitchenDocket(docket("Drinks Bar", {_lines[1]}), PrinterPaperWidth::mm58);
    // The heading is the fixed text "BASE KITCHEN", not the printer's name, which is "Pass".
    const QByteArray base =
        EscPosReceiptEncoder::generateKitchenDocket(docket("BASE KITCHEN", {_lines[2]}), PrinterPaperWidth::mm80);
    EXPECT_EQ(jobsOf(_hot, 1), QList<QByteArray>{wake + hot});
    EXPECT_EQ(jobsOf(_bar, 1), QList<QByteArray>{wake + bar});
    EXPECT_EQ(jobsOf(_base, 1), QList<QByteArray>{wake + base});
    // One connection per printer, and a precondition for taking element 0 of each list below.
    ASSERT_EQ(_hot.connections().size() + _bar.connections().size() + _base.connections().size(), 3);
    // Each connection is closed before the next printer's is accepted, so the dockets go out one
    // after the other: hot kitchen, bar, base. Merely comparing the bytes would not show this.
    EXPECT_LT(_hot.connections()[0].closedAt, _bar.connections()[0].acceptedAt);
    EXPECT_LT(_bar.connections()[0].closedAt, _base.connections()[0].acceptedAt);
    EXPECT_TRUE(result.isSuccess());
    // Three dockets are folded into one result. When they all succeed, it has the title and bytes
    // of the first.
    EXPECT_EQ(result.jobTitle(), QStringLiteral("Station Docket: Hot Kitchen (INV-1001)"));
    EXPECT_EQ(result.rawBytes(), hot);
}

TEST_F(KitchenRouting, UnroutedLinesWithoutABasePrinterAreReportedNotDropped)
{
    serveStations(std::nullopt);

    // Called directly for the separate result of each docket, and then once more through print()
    // to see how the same outcome is folded into one. The two stations therefore print their
    // dockets twice.
    const QList<PrintDispatchResult> results = test::await(dispatcher().dispatchKitchen(
        {}, {.cartItems = _lines, .orderNumber = "INV-1001", .roundNumber = 2, .tableNumber = "T4"}));
    const PrintDispatchResult consolidated = print(KitchenFirePrintJob{fired(_lines), QStringLiteral("T4")});

    // Two stations and the unrouted line make three results, in routing order, so index 2 is the
    // base kitchen's.
    ASSERT_EQ(results.size(), 3);
    EXPECT_TRUE(results[0].isSuccess());
    EXPECT_TRUE(results[1].isSuccess());
    EXPECT_TRUE(results[2].isNotConfigured());
    EXPECT_EQ(results[2].error(), QStringLiteral("No base kitchen printer configured for this terminal."));
    EXPECT_EQ(results[2].jobTitle(), QStringLiteral("Base Kitchen Docket (INV-1001)"));
    EXPECT_EQ(results[2].slot(), PrinterRoleSlot::kitchen);
    EXPECT_TRUE(_base.jobs().isEmpty());
    // A failed docket takes precedence in the folded result: it carries the title of the third,
    // not of the first, which succeeded.
    EXPECT_EQ(consolidated.jobTitle(), results[2].jobTitle());
    EXPECT_TRUE(consolidated.isNotConfigured());
}

TEST_F(KitchenRouting, AnOfflineCheckoutPrintsItsOwnCartLines)
{
    serveStations(14);
    CheckoutResult offline = checkout("cash");
    offline.isOffline = true;
    // The line goes in as JSON, the form in which a checkout result keeps its cart, so reading it
    // back is covered as well.
    offline.cartLines = Json::array({line("Off-menu Special").toJson()});

    const PrintDispatchResult result = print(CheckoutPrintJob{offline, PrintOrderType::kitchenDocket});

    KitchenDocketPayload expected = docket("BASE KITCHEN", {line("Off-menu Special")});
    // An offline sale from checkout() has neither a table nor a batch, so the docket leaves out
    // the table and counts as round 1. The order type stays "dinein" although the sale does not
    // set one.
    expected.tableNumber.reset();
    expected.roundNumber = 1;
    const QByteArray bytes = EscPosReceiptEncoder::generateKitchenDocket(expected, PrinterPaperWidth::mm80);
    EXPECT_EQ(result.rawBytes(), bytes);
    EXPECT_EQ(jobsOf(_base, 1), QList<QByteArray>{wake + bytes});
}

TEST_F(KitchenRouting, AStationFindsASavedPrinterByItsHashedNumber)
{
    test::CapturePrinter saved;
    DiscoveredPrinter local = branchPrinter(0, "Bar Corner", saved.port(), PrinterPaperWidth::mm58);
    local.id = QStringLiteral("127.0.0.1:%1").arg(saved.port());
    // Without a server id the printer can be found through the hash of its local id alone, which
    // is the route under test.
    local.serverId.reset();
    // Saved before anything is printed, in the same preferences the fixture uses, so that the
    // dispatcher can come across it.
    test::await(PrinterLocalStorage(preferences()).savePrinter(local));
    const Json stations = Json::array({{{"id", 2}, {"name", "Drinks Bar"}, {"category_ids", {4}}}});
    // The saved printer is absent from the branch's list, and the station has no printer_id of its
    // own. The only link between them is the number under "station_2".
    serveTopology({branchPrinter(14, "Pass", _base.port())}, stations,
                  Json{{"kitchen_routing_mode", "multi"},
                       {"base_kitchen_printer_id", 14},
                       {"station_printers", {{"station_2", PrinterNumber::stableHash(local.id)}}}});

    print(KitchenFirePrintJob{fired({_lines[1]}), QStringLiteral("T4")});

    const QByteArray bar =
        EscPosReceiptEncoder::generateKitchenDocket(docket("Drinks Bar", {_lines[1]}), PrinterPaperWidth::mm58);
    EXPECT_EQ(jobsOf(saved, 1), QList<QByteArray>{wake + bar});
    // A base printer is available on purpose: a failed lookup that fell through to it would be
    // noticed here.
    EXPECT_TRUE(_base.jobs().isEmpty());
}

TEST_F(KitchenRouting, ADocketThatCannotBeBuiltFailsTheCall)
{
    serveStations(14);
    CheckoutResult unreadable = checkout("cash");
    // The name is a number where text is needed, so reading the line throws a JSON type error.
    unreadable.receiptData = Json{{"items", Json::array({{{"name", 5}}})}};

    // The error reaches the caller as an exception and is not turned into a failed result, unlike
    // a printer that cannot be reached.
    EXPECT_THROW(print(CheckoutPrintJob{unreadable, PrintOrderType::kitchenDocket}), Json::type_error);
    EXPECT_TRUE(_base.jobs().isEmpty());
}

TEST_F(KitchenRouting, NoLinesInMultiModeDispatchNothing)
{
    serveStations(14);

    // No lines give no dockets, so there is no result to pass on. The dispatcher answers "not
    // configured" with its own message, although all three printers are set up.
    const PrintDispatchResult result = print(KitchenFirePrintJob{fired({}), QStringLiteral("T4")});

    EXPECT_TRUE(result.isNotConfigured());
    EXPECT_EQ(result.error(), QStringLiteral("No tickets were dispatched for Kitchen Fire (INV-1001)."));
}

struct DocketSourceCase {
    const char* name;
    // Built when the test runs; printedOption is the option's text as it must appear on the
    // docket.
    std::function<PrintJob()> job;
    QString printedOption;
};

// GoogleTest finds this by argument lookup, so it has to stay in the type's namespace. Without it
// a failure would show the case as raw bytes.
void PrintTo(const DocketSourceCase& docketCase, std::ostream* out)
{
    *out << docketCase.name;
}

// One kitchen printer under single routing, and two garlic naans with their
// butter portions as each source of dockets carries them.
class DocketSources : public PrinterOrderDispatcherTest, public ::testing::WithParamInterface<DocketSourceCase> {
protected:
    DocketSources()
    {
        // Under single routing everything goes to printer 12 on one docket headed "KITCHEN", so
        // the catalogue is not needed here.
        serveTopology({branchPrinter(12, "Pass", _kitchen.port())}, Json::array(),
                      Json{{"kitchen_routing_mode", "single"}, {"base_kitchen_printer_id", 12}});
    }

    // The docket as the encoder prints a naan line carrying `option`: a
    // count-1 option's text is its name alone, so those rows are the docket
    // printed before counts were written, byte for byte.
    QByteArray expectedDocket(const QString& option) const
    {
        KitchenDocketPayload payload;
        payload.stationName = QStringLiteral("KITCHEN");
        // The sources must all arrive at this number. The fired round and the stored order hold
        // just the id 1001, and "#1001" has to be made from it, while a checkout brings the text
        // along.
        payload.orderNumber = QStringLiteral("#1001");
        payload.orderType = QStringLiteral("dinein");
        payload.tableNumber = QStringLiteral("T4");
        payload.roundNumber = 1;
        payload.printTime = _clock.now();
        payload.items = {{QStringLiteral("Garlic Naan"), 2, {option}, std::nullopt}};
        return EscPosReceiptEncoder::generateKitchenDocket(payload, PrinterPaperWidth::mm80);
    }

    test::CapturePrinter _kitchen;
};

// Quantity and portions are separate: naan(2) is two naans with two portions each, and prints as
// "2x Butter Portion", not 4x.
CartItem naan(qint64 butterPortions)
{
    CartItem item = line(QStringLiteral("Garlic Naan"), 2);
    item.selectedOptions = {
        {3001, QStringLiteral("Extra Butter"), QStringLiteral("Butter Portion"), 30, butterPortions}};
    return item;
}

// Adds what a checkout needs to match expectedDocket(): the number "#1001", the order type and the
// table.
CheckoutResult dineInSale()
{
    CheckoutResult result = checkout("cash");
    result.orderNumber = QStringLiteral("#1001");
    result.orderType = QStringLiteral("dinein");
    result.tableNumber = QStringLiteral("T4");
    return result;
}

PrintJob firedRound(qint64 butterPortions)
{
    FireBatchResult fired;
    fired.batchId = 56;
    fired.orderId = 1001;
    fired.items = {naan(butterPortions)};
    // Table, round and order type are given on the job, since the batch above sets none of them.
    // They match the values in expectedDocket().
    return KitchenFirePrintJob{fired, QStringLiteral("T4"), 1, QStringLiteral("dinein")};
}

// A stored line's option as the back end sends it: "qty" is left out when one.
PrintJob storedOrderLine(const Json& option)
{
    const Json order = {{"order_id", 1001},
                        {"order_type", "dinein"},
                        {"customer", {{"table_number", "T4"}}},
                        {"cart",
                         Json::array({{{"name", "Garlic Naan"},
                                       {"price", 210.0},
                                       {"quantity", 2},
                                       {"selected_options", Json::array({option})}}})}};
    // Parsed from JSON instead of being filled in by hand, so that the reading of "qty", or of its
    // absence, is part of what is tested.
    return OrderDetailPrintJob{OrderDetail::fromJson(order), PrintOrderType::kitchenDocket};
}

PrintJob offlineSale(qint64 butterPortions)
{
    CheckoutResult offline = dineInSale();
    offline.isOffline = true;
    // The count has to survive the trip through the cart line's JSON before it can reach the
    // docket.
    offline.cartLines = Json::array({naan(butterPortions).toJson()});
    return CheckoutPrintJob{offline, PrintOrderType::kitchenDocket};
}

// A checkout reply's receipt line, whose options are texts or maps.
PrintJob answeredSale(const Json& option)
{
    CheckoutResult answered = dineInSale();
    // The lines come from the receipt data of the reply, not from the cart, and isOffline is left
    // alone.
    answered.receiptData =
        Json{{"items", Json::array({{{"name", "Garlic Naan"}, {"quantity", 2}, {"options", Json::array({option})}}})}};
    return CheckoutPrintJob{answered, PrintOrderType::kitchenDocket};
}

// The count is per naan, never multiplied by the line's two.
TEST_P(DocketSources, AnOptionChosenMoreThanOnceCarriesItsCountAndOneChosenOncePrintsAsBefore)
{
    const PrintDispatchResult result = print(GetParam().job());

    const QByteArray expected = expectedDocket(GetParam().printedOption);
    EXPECT_EQ(result.rawBytes(), expected);
    // One kitchen printer takes the docket from every source, so a single expected text per case
    // is enough.
    EXPECT_EQ(jobsOf(_kitchen, 1), QList<QByteArray>{wake + expected});
}

// Sources appear with the option chosen once and twice. A missing "qty" and an option given as
// plain text both count as once.
INSTANTIATE_TEST_SUITE_P(
    EverySource, DocketSources,
    ::testing::Values(
        DocketSourceCase{"firedCartLineOnce", [] { return firedRound(1); }, "Butter Portion"},
        DocketSourceCase{"firedCartLineTwice", [] { return firedRound(2); }, "2x Butter Portion"},
        DocketSourceCase{"storedLineWithoutQty",
                         [] {
                             return storedOrderLine({{"option_value_id", 3001}, {"name", "Butter Portion"}});
                         },
                         "Butter Portion"},
        DocketSourceCase{
            "storedLineTwice",
            [] {
                return storedOrderLine({{"option_value_id", 3001}, {"name", "Butter Portion"}, {"qty", 2}});
            },
            "2x Butter Portion"},
        DocketSourceCase{"offlineCheckoutOnce", [] { return offlineSale(1); }, "Butter Portion"},
        DocketSourceCase{"offlineCheckoutTwice", [] { return offlineSale(2); }, "2x Butter Portion"},
        DocketSourceCase{"receiptDataText", [] { return answeredSale("Butter Portion"); }, "Butter Portion"},
        DocketSourceCase{"receiptDataName",
                         [] {
                             return answeredSale({{"name", "Butter Portion"}});
                         },
                         "Butter Portion"},
        DocketSourceCase{"receiptDataQtyTwice",
                         [] {
                             return answeredSale({{"name", "Butter Portion"}, {"qty", 2}});
                         },
                         "2x Butter Portion"}),
    [](const ::testing::TestParamInfo<DocketSourceCase>& row) { return std::string(row.param.name); });

// A job queued straight onto a printer's endpoint, as a retry queues it.
QCoro::Task<PrintDispatchResult> queue(PrinterOrderDispatcher& dispatcher, DiscoveredPrinter printer, QByteArray bytes)
{
    // A retry needs a target and bytes, so the job is dressed up as a failed result that has both.
    // Printer and bytes are taken by value to live in the coroutine across its waits. QCoro tasks
    // start when called, so jobs join their queue in the order of the calls, before anyone awaits
    // them.
    co_return co_await dispatcher.retryJob(
        PrintDispatchResult::failure(QStringLiteral("queued"), PrinterRoleSlot::cashier, printer, bytes));
}

// The queues wait on a clock of the test's, so that each wait is seen whole
// however late a loaded machine notices the jobs on the wire: a job goes out
// only once the clock has moved on by the queue's wait after the job before
// it on its endpoint ended, and the two endpoints wait side by side.
TEST_F(PrinterOrderDispatcherTest, EachEndpointRunsItsJobsInOrderWhileAnotherRunsBesideIt)
{
    test::ManualClock queueClock(QDateTime(QDate(2025, 3, 9), QTime(10, 5)));
    // A dispatcher of the test's own, sharing the fixture's services but waiting on queueClock.
    // The fixture's clock plays no part in these waits.
    PrinterOrderDispatcher paced(read(printerDiscoveryServiceProvider), read(thermalLogoServiceProvider),
                                 read(printEnvironmentProvider), queueClock);
    test::CapturePrinter second;
    const DiscoveredPrinter first = branchPrinter(11, "Counter", _cashier.port());
    const DiscoveredPrinter bar = branchPrinter(13, "Bar", second.port());
    const QList<QByteArray> firstJobs{"a1", "a2", "a3", "a4"};
    const QList<QByteArray> secondJobs{"b1", "b2"};

    // Queued back to back, interleaved, before any of them runs.
    std::vector<QCoro::Task<PrintDispatchResult>> tasks;
    tasks.push_back(queue(paced, first, firstJobs[0]));
    tasks.push_back(queue(paced, bar, secondJobs[0]));
    tasks.push_back(queue(paced, first, firstJobs[1]));
    tasks.push_back(queue(paced, bar, secondJobs[1]));
    tasks.push_back(queue(paced, first, firstJobs[2]));
    tasks.push_back(queue(paced, first, firstJobs[3]));

    // Each round, the jobs at the head of their queues wait the whole queue
    // delay, then go out: both endpoints' at first, the counter's alone once
    // the bar's queue is done.
    struct Round {
        // The number of queue waits running at the start of the round. The other two are totals of
        // jobs received so far, not jobs per round.
        qsizetype waiting;
        qsizetype counterJobs;
        qsizetype barJobs;
    };
    // Six jobs take four rounds: a1 with b1, a2 with b2, then a3 and a4 alone. Were the endpoints
    // to share one queue, six rounds would be needed and the first would have one wait running,
    // not two.
    for (const Round& round : {Round{2, 1, 1}, Round{2, 2, 2}, Round{1, 3, 2}, Round{1, 4, 2}}) {
        // A wait begins only after the job before it has ended, which takes real time on the
        // socket. Advancing the clock before the timers are running would move it past nothing.
        ASSERT_TRUE(test::waitUntilRunning(queueClock, round.waiting)) << "round " << round.counterJobs;
        // Stops one millisecond short: the waits must still be running, and the last millisecond
        // then ends them. That pins the delay down from both sides.
        queueClock.advance(PrinterOrderDispatcher::queueDelay - 1ms);
        ASSERT_EQ(queueClock.runningTimerCount(), round.waiting) << "a job went out before its queue's wait ended";
        queueClock.advance(1ms);
        ASSERT_EQ(jobsOf(_cashier, round.counterJobs).size(), round.counterJobs);
        ASSERT_EQ(jobsOf(second, round.barJobs).size(), round.barJobs);
    }
    for (QCoro::Task<PrintDispatchResult>& task : tasks) {
        // The tasks are awaited last, when their jobs have already reached the printers. Awaiting
        // one earlier would block, as nothing else moves the clock.
        EXPECT_TRUE(test::await(std::move(task)).isSuccess());
    }

    // Takes its list by value, so the expected jobs themselves are not altered.
    const auto withWake = [](QList<QByteArray> jobs) {
        for (QByteArray& job : jobs) {
            job.prepend(wake);
        }
        return jobs;
    };
    EXPECT_EQ(_cashier.jobs(), withWake(firstJobs));
    EXPECT_EQ(second.jobs(), withWake(secondJobs));
}

TEST_F(PrinterOrderDispatcherTest, AFailedJobLeavesItsQueueWorking)
{
    // Keeps a port on which connects fail until it is released, so that a printer can later come
    // up at the very same address.
    test::RefusingPort dead;
    const DiscoveredPrinter printer = branchPrinter(11, "Counter", dead.port());
    auto failing = queue(dispatcher(), printer, "first");
    // Queued while the first job is still pending, so it depends on the queue moving on after a
    // failure.
    auto following = queue(dispatcher(), printer, "second");

    // Has to finish before the port is released, or the first job might find the revived printer
    // and succeed. The second job's queue wait leaves time to open that printer.
    const PrintDispatchResult failed = test::await(std::move(failing));
    dead.release();
    test::CapturePrinter revived(QHostAddress(QHostAddress::LocalHost), dead.port());

    EXPECT_EQ(failed.error(),
              QStringLiteral("Connection timed out after 2.5s. Ensure printer is powered on and "
                             "connected to 127.0.0.1."));
    EXPECT_TRUE(test::await(std::move(following)).isSuccess());
    EXPECT_EQ(jobsOf(revived, 1), QList<QByteArray>{wake + "second"});
}

// A printer that stops reading, as one out of paper or jammed does, and a
// job for it: the job fails in time as a printer that does not answer, keeps
// its bytes for a retry, and the printer's next job starts behind it.
struct StallCase {
    friend void PrintTo(const StallCase& example, std::ostream* out) { *out << example.name; }

    const char* name;
    // Length of the whole job, including the two bytes it starts with, so it must be at least 2.
    qsizetype size;
};

class StalledPrinterQueue : public PrinterOrderDispatcherTest, public ::testing::WithParamInterface<StallCase> { };

TEST_P(StalledPrinterQueue, FailsTheJobInTimeAndStartsThePrintersNextJob)
{
    // Shortened so that the test need not sit through the normal limit. The time allowed grows
    // with the job's size, through allowanceFor().
    const NetworkJobDeadline deadline{300ms, 2ms};
    setNetworkJobDeadline(deadline);
    test::StalledPrinter stalled;
    const DiscoveredPrinter counter = branchPrinter(11, "Counter", stalled.port());
    // Two leading bytes and size - 2 of filler: for 1536 that is 2 + 1534.
    const QByteArray job = QByteArray("\x1b\x40", 2) + QByteArray(GetParam().size - 2, 'x');
    // The longest the job may take: its wait in the queue, the base time and the allowance for its
    // size.
    const auto allowed = PrinterOrderDispatcher::queueDelay + deadline.base + deadline.allowanceFor(job.size());
    QElapsedTimer elapsed;
    elapsed.start();

    auto stalledJob = queue(dispatcher(), counter, job);
    auto next = queue(dispatcher(), counter, "next");
    // Another endpoint, which has to print although the counter's printer is stuck.
    auto elsewhere = queue(dispatcher(), branchPrinter(12, "Pass", _cashier.port()), "pass");
    const PrintDispatchResult failed = test::await(std::move(stalledJob));

    // One second of slack on top, for a busy machine. elapsed() counts milliseconds, so the sum
    // above must stay in that unit.
    EXPECT_LT(elapsed.elapsed(), allowed.count() + 1000);
    EXPECT_FALSE(failed.isSuccess());
    EXPECT_EQ(failed.error(),
              QStringLiteral("Connection timed out after 2.5s. Ensure printer is powered on and "
                             "connected to 127.0.0.1."));
    // The complete job, not just the part still unsent, and without the connection prefix, so a
    // retry starts from the beginning.
    EXPECT_EQ(failed.rawBytes(), job);
    // A few bytes fit into what a fresh connection takes.
    EXPECT_TRUE(test::await(std::move(next)).isSuccess());
    // The second connection holds the 3 bytes of the prefix and the 4 of "next", 7 in all. The new
    // job therefore got a connection of its own, with nothing left over from the failed one.
    EXPECT_EQ(stalled.heldBytes().value(1), wake.size() + 4);
    EXPECT_TRUE(test::await(std::move(elsewhere)).isSuccess());
    EXPECT_EQ(jobsOf(_cashier, 1), QList<QByteArray>{wake + "pass"});
}

INSTANTIATE_TEST_SUITE_P(Sizes, StalledPrinterQueue,
                         ::testing::Values(StallCase{"receipt", 1536}, StallCase{"largeJob", 144 * 1024}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// The register brought down (a restart, a new pairing) with a print under way
// to a printer that never answers the connect, or to one that has the job's
// first bytes: the print and the one queued behind it end with the
// dispatcher, at once, instead of waiting on the printer with nothing left to
// resume into.
struct CutShortCase {
    friend void PrintTo(const CutShortCase& example, std::ostream* out) { *out << example.name; }

    const char* name;
    // Decides at which point the print is cut off: while still connecting, or after the printer
    // has taken some of its bytes.
    bool answersTheConnect;
};

class PrintsCutShort : public PrinterOrderDispatcherTest, public ::testing::WithParamInterface<CutShortCase> { };

TEST_P(PrintsCutShort, EndWithTheDispatcherAtOnceTheQueueBehindThemToo)
{
    test::ManualClock queueClock(QDateTime(QDate(2025, 3, 9), QTime(10, 5)));
    // Held by pointer so that the test can destroy it while both tasks still exist.
    auto dispatcher = std::make_unique<PrinterOrderDispatcher>(read(printerDiscoveryServiceProvider),
                                                               read(thermalLogoServiceProvider),
                                                               read(printEnvironmentProvider), queueClock);
    // Leaves a connect hanging, neither accepted nor refused, unlike the refusing port used above.
    test::FullBacklogListener silent;
    const quint16 port = GetParam().answersTheConnect ? _cashier.port() : silent.port();
    const DiscoveredPrinter counter = branchPrinter(11, "Counter", port);
    auto underWay = queue(*dispatcher, counter, "first");
    auto behind = queue(*dispatcher, counter, "second");
    // Ends the first job's wait and no more: the second is still in the queue behind it.
    queueClock.advance(PrinterOrderDispatcher::queueDelay);
    if (GetParam().answersTheConnect) {
        // Makes sure the job is really being sent before it is cut off. With the silent printer
        // nothing ever arrives, so there is nothing to wait for.
        ASSERT_TRUE(test::waitUntil(&_cashier, &test::CapturePrinter::bytesReceived,
                                    [this] { return _cashier.receivedByteCount() > 0; }));
    }

    dispatcher.reset();

    // Checked before anything is awaited: both tasks must have ended within reset() itself, with
    // no turn of the event loop to help them.
    EXPECT_TRUE(underWay.isReady());
    EXPECT_TRUE(behind.isReady());
    // The end shows as an exception, not as a failed result, so callers can tell a vanished
    // dispatcher from a printer problem.
    EXPECT_THROW(test::await(std::move(underWay)), OwnerGone);
    EXPECT_THROW(test::await(std::move(behind)), OwnerGone);
}

INSTANTIATE_TEST_SUITE_P(Printers, PrintsCutShort,
                         ::testing::Values(CutShortCase{"connectUnanswered", false},
                                           CutShortCase{"firstBytesTaken", true}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(PrinterOrderDispatcherTest, RetriesAndReroutesWithoutBytesAnswerAtOnce)
{
    // A result that has neither a printer nor bytes, as a docket without a configured printer
    // leaves behind.
    const PrintDispatchResult nothing =
        PrintDispatchResult::notConfigured("Kitchen Docket", "none", PrinterRoleSlot::kitchen);

    const PrintDispatchResult retried = test::await(dispatcher().retryJob(nothing));
    // The backup printer is given and reachable, so the missing bytes are the only reason left to
    // refuse.
    const PrintDispatchResult rerouted =
        test::await(dispatcher().sendToBackup(branchPrinter(12, "Pass", _cashier.port()), nothing));

    EXPECT_EQ(retried.error(), QStringLiteral("Cannot retry: missing target printer or job payload."));
    // The refusal is an ordinary failure and does not take over the "not configured" state of the
    // result passed in.
    EXPECT_FALSE(retried.isNotConfigured());
    EXPECT_EQ(rerouted.error(), QStringLiteral("Cannot reroute: missing job payload."));
    // The backup is named in the answer even though nothing was sent to it.
    EXPECT_EQ(rerouted.printer()->name, QStringLiteral("Pass"));
    EXPECT_TRUE(_cashier.jobs().isEmpty());
}

TEST_F(PrinterOrderDispatcherTest, ABackupCopyIsTitledAfterItsPrinter)
{
    // Its own printer is on a closed port, so the copy can arrive only if it goes to the backup
    // instead.
    const PrintDispatchResult failed = PrintDispatchResult::failure(
        "down", PrinterRoleSlot::cashier, branchPrinter(11, "Counter", test::closedPort()), QByteArray("bytes"));

    const PrintDispatchResult result =
        test::await(dispatcher().sendToBackup(branchPrinter(12, "Pass", _cashier.port()), failed));

    // The failed result was made without a title, so the plain word "Job" stands in for it,
    // followed by the backup printer's name.
    EXPECT_EQ(result.jobTitle(), QStringLiteral("Job (Backup -> Pass)"));
    EXPECT_EQ(test::await(_cashier.nextJob()), wake + "bytes");
}

} // namespace
