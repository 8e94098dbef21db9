/*
 * Checks which source each printed value comes from: the back end's receipt data, the sale or
 * stored order itself, the shop's settings or the paired terminal's config. Receipt tests build a
 * payload and look at its fields, and one carries it on through the receipt encoder to compare the
 * whole stream; reports, voucher and settlement receipt are checked as bytes. The fixture holds a
 * paired terminal, settings and a manual clock. Tests blank a setting or swap in a barer config
 * before building, to see the next source step in.
 */
#include "pos/services/printer/print_document_factory.h"

#include "core/api/config_fixture.h"
#include "core/models/cash_drop_result.h"
#include "core/models/checkout_result.h"
#include "core/models/customer_model.h"
#include "core/models/khata_settle_result.h"
#include "core/models/order_detail.h"
#include "core/models/pos_settings_model.h"
#include "core/models/x_report_data.h"
#include "core/models/z_report_data.h"
#include "escpos_stream.h"
#include "pos/services/printer/encoders/escpos_receipt_encoder.h"
#include "pos/services/printer/models/terminal_printer_config.h"
#include "print_fixture.h"
#include "support/manual_clock.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

using namespace PrintDocumentFactory;

namespace {

// The location is "Gulberg Branch" here and "Gulberg" in the fixture's settings, so a printed name
// tells which of the two it came from.
const Json pairedTerminal = Json::parse(R"({
    "pos_tenant_name": "Karahi Corner",
    "pos_active_location_name": "Gulberg Branch",
    "pos_terminal_id": "3",
    "pos_active_terminal_name": "Counter 1",
    "pos_staff_name": "Bilal Ahmed"
})");

class DocumentFactory : public test::PrintFixture {
protected:
    DocumentFactory()
    {
        settings.locationName = QStringLiteral("Gulberg");
        settings.locationAddress = QStringLiteral("12 Main Boulevard, Lahore");
        // The outer blanks are there to be trimmed; the inner line feed stays and makes two
        // printed lines.
        settings.receiptFooter = QStringLiteral("  Thanks\nCome again  ");
        settings.isTaxEnabled = true;
        settings.cashTaxRate = 16;
        settings.cardTaxRate = 5;
    }

    // A cash sale of 1000 plus 16% tax, 1160 in all. With a null receiptData the result's field
    // keeps its default, as opposed to holding an empty object.
    static CheckoutResult checkout(const char* receiptData)
    {
        CheckoutResult result;
        result.orderId = 1001;
        result.orderNumber = QStringLiteral("INV-1001");
        result.subtotal = 1000;
        result.total = 1160;
        result.taxAmount = 160;
        result.paymentMethod = QStringLiteral("cash");
        result.changeDue = 40;
        if (receiptData != nullptr) {
            result.receiptData = Json::parse(receiptData);
        }
        return result;
    }

    // Uses the fixture's settings as they are at the call, so a test that changes them must do it
    // first.
    ReceiptPrintPayload fromCheckout(const CheckoutResult& result, bool isReprint = false)
    {
        return buildCustomerReceiptFromCheckout(result, terminal.config(), settings, isReprint, std::nullopt, clock);
    }

    test::ConfigFixture terminal{pairedTerminal, Json::object()};
    PosSettingsModel settings;
    test::ManualClock clock{march(5, 14, 5, 9)};
};

} // namespace

// For the branch, the settings' "Gulberg" wins over the config's "Gulberg Branch"; store and
// cashier come from the receipt data ahead of the config's "Karahi Corner" and "Bilal Ahmed".
TEST_F(DocumentFactory, CheckoutReceiptTakesTheReceiptDataOverTheTerminalsTexts)
{
    const ReceiptPrintPayload payload = fromCheckout(
        checkout(R"({"store_name":"KC Online","cashier_name":"Hina Tariq","customer_name":"Ayesha Malik",)"
                 R"("customer_phone":"0321-4567890","table_number":"12","order_type":"delivery","tax_rate":16,)"
                 R"("tax_title":"GST","ntn":"999","header_message":"From the kitchen","fiscal_invoice_no":"PRA-1",)"
                 R"("items":[{"name":"Chai","qty":2,"subtotal":160},"junk",{"name":"Naan","price":80}]})"));
    EXPECT_EQ(payload.storeName, QStringLiteral("KC Online"));
    EXPECT_EQ(payload.branchName, QStringLiteral("Gulberg"));
    EXPECT_EQ(payload.address, QStringLiteral("12 Main Boulevard, Lahore"));
    EXPECT_EQ(payload.terminalName, QStringLiteral("Counter 1"));
    EXPECT_EQ(payload.cashierName, QStringLiteral("Hina Tariq"));
    EXPECT_EQ(payload.customerName, QStringLiteral("Ayesha Malik"));
    EXPECT_EQ(payload.customerPhone, QStringLiteral("0321-4567890"));
    EXPECT_EQ(payload.orderType, QStringLiteral("delivery"));
    EXPECT_EQ(payload.taxRate, 16);
    EXPECT_EQ(payload.taxTitle, QStringLiteral("GST"));
    EXPECT_EQ(payload.businessNtn, QStringLiteral("999"));
    EXPECT_EQ(payload.headerMessage, QStringLiteral("From the kitchen"));
    EXPECT_EQ(payload.fiscalInvoiceNumber, QStringLiteral("PRA-1"));
    EXPECT_EQ(payload.footerMessage, QStringLiteral("Thanks\nCome again"));
    // Three entries go in; the text "junk" is no object and is skipped.
    ASSERT_EQ(payload.items.size(), 2);
    // Naan has neither quantity nor subtotal, so its total is one times the price, 80.
    EXPECT_EQ(payload.items[1].lineTotal, 80);
    EXPECT_EQ(payload.orderNumber, QStringLiteral("INV-1001"));
    EXPECT_EQ(payload.date, clock.now());
    EXPECT_EQ(payload.paymentMethod, QStringLiteral("CASH"));
    EXPECT_EQ(payload.paymentStatus, QStringLiteral("paid"));
    // checkout() sets no tendered amount, so the total of 1160 stands in for it; the change still
    // comes from changeDue and is not worked out from the two.
    EXPECT_EQ(payload.amountTendered, 1160);
    EXPECT_EQ(payload.change, 40);
    EXPECT_EQ(payload.netTotal, 1160);
    EXPECT_TRUE(payload.isTaxEnabled);
    EXPECT_EQ(payload.cashTaxRate, 16);
}

TEST_F(DocumentFactory, OfflineCheckoutPrintsWithDefaults)
{
    // The 3 and the 7 passed here return in the order number OFFLINE-3-7.
    CheckoutResult offline = CheckoutResult::offline(QStringLiteral("uuid-1"), 7, QStringLiteral("cash"), 3, 0, 0, 100,
                                                     0, 0, 100, Json::array());
    const ReceiptPrintPayload payload = fromCheckout(offline);
    EXPECT_TRUE(payload.items.isEmpty());
    EXPECT_EQ(payload.customerName, QStringLiteral("Walk-In"));
    EXPECT_EQ(payload.orderType, QStringLiteral("dinein"));
    // Stays 0 although the settings hold a cash rate of 16: this field is not filled from them.
    EXPECT_EQ(payload.taxRate, 0);
    EXPECT_EQ(payload.orderNumber, QStringLiteral("OFFLINE-3-7"));
    EXPECT_EQ(payload.cashierName, QStringLiteral("Bilal Ahmed"));

    // The ticket's own type and table, where the back end said nothing.
    offline.orderType = QStringLiteral("pickup");
    offline.tableNumber = QStringLiteral("4");
    EXPECT_EQ(fromCheckout(offline).orderType, QStringLiteral("pickup"));
    EXPECT_EQ(fromCheckout(offline).tableNumber, QStringLiteral("4"));
    CheckoutResult online = checkout(R"({"order_type":"delivery"})");
    online.orderType = QStringLiteral("pickup");
    EXPECT_EQ(fromCheckout(online).orderType, QStringLiteral("delivery")) << "the back end's word first";

    // The number is looked for in three steps: orderNumber, then "#" with the order id, and
    // "#OFFLINE" when the id is 0 as well.
    CheckoutResult unnumbered = checkout(nullptr);
    unnumbered.orderNumber.clear();
    unnumbered.orderId = 0;
    EXPECT_EQ(fromCheckout(unnumbered).orderNumber, QStringLiteral("#OFFLINE"));
    unnumbered.orderId = 1001;
    EXPECT_EQ(fromCheckout(unnumbered).orderNumber, QStringLiteral("#1001"));
}

// A sale the back end took, its result read as the order repository reads the
// reply: the receipt prints the back end's receipt data and nothing of the
// terminal's own idea of the sale.
TEST_F(DocumentFactory, ReceiptFromTheBackEndsReceiptDataPrintsItAsItStands)
{
    // The sums agree with each other: 1550 + 2 x 150 = 1850, 16% of it is 296, together 2146. The
    // reply names no change; 2200 is the cash handed over, so 54 is printed. One item says "qty"
    // and the other "quantity", and both are read.
    CheckoutResult sale = CheckoutResult::fromJson(
        Json::parse(
            R"({"success":true,"data":{"order_id":1001,"invoice_no":"INV-1001","subtotal":1850,"tax_amount":296,)"
            R"("total":2146,"payment_method":"cash","receipt_data":{"cashier_name":"Hina Tariq",)"
            R"("customer_name":"Imran Qureshi","customer_phone":"0300-1234567","order_type":"dinein",)"
            R"("table_number":"7","tax_rate":16,"items":[{"name":"Chicken Karahi","qty":1,"price":1550,)"
            R"("subtotal":1550,"options":[{"name":"Extra Spicy"},{"name":"Butter Portion","qty":2}],)"
            R"("comment":"Less oil"},{"name":"Garlic Naan","quantity":2,"price":150,"subtotal":300}]}}})"),
        QStringLiteral("cash"), 2200, 0);
    sale.orderType = QStringLiteral("dinein");
    sale.tableNumber = QStringLiteral("7");

    // The drawer pulse 1B 70 00 19 FA follows the reset and comes before any text. Redundant
    // commands count too: 1B 45 00 and 1B 45 01 switch bold off and on again between store and
    // branch, and a stream without the pair would not match. Option rows carry the name alone, so
    // the 2 of "Butter Portion" does not show.
    const QByteArray expected = test::stream({
        test::hex("1B 40 1B 70 00 19 FA 18 1C 2E 1B 4D 00 1B 20 00 1D 4C 00 00 1D 57 40 02 1B 32 1B 61 01 1B 45 01"),
        test::line("Karahi Corner"),
        test::hex("1B 45 00 1B 45 01"),
        test::line("Gulberg"),
        test::hex("1B 45 00"),
        test::line("12 Main Boulevard, Lahore"),
        test::line(""),
        test::hex("1B 45 01"),
        test::line("*** FINAL TAX INVOICE ***"),
        test::hex("1B 45 00"),
        test::line("================================================================"),
        test::hex("1B 61 00"),
        test::line("Invoice #:                                              INV-1001"),
        test::line("Date / Time:                                 05/03/2024 02:05 PM"),
        test::line("Branch:                                                  Gulberg"),
        test::line("POS ID:                                                Counter 1"),
        test::line("Order Type:                                    DINEIN (Table: 7)"),
        test::line("Payment:                                             CASH (PAID)"),
        test::line("Cashier:                                              Hina Tariq"),
        test::line("Customer:                           Imran Qureshi (0300-1234567)"),
        test::line("----------------------------------------------------------------"),
        test::line("QTY  ITEM                                      PRICE       TOTAL"),
        test::line("----------------------------------------------------------------"),
        test::line("1x   Chicken Karahi                    Rs. 1,550.00 Rs. 1,550.00"),
        test::line("     + Extra Spicy"),
        test::line("     + Butter Portion"),
        test::line("     Note: Less oil"),
        test::line("2x   Garlic Naan                          Rs. 150.00  Rs. 300.00"),
        test::line("----------------------------------------------------------------"),
        test::line("Subtotal:                                           Rs. 1,850.00"),
        test::line("Sales Tax (16%):                                      Rs. 296.00"),
        test::line("================================================================"),
        test::hex("1B 45 01"),
        test::line("TOTAL DUE:                                          Rs. 2,146.00"),
        test::hex("1B 45 00"),
        test::line("----------------------------------------------------------------"),
        test::line("Payment Mode:                                               CASH"),
        test::line("Amount Tendered:                                    Rs. 2,200.00"),
        test::hex("1B 45 01"),
        test::line("CHANGE DUE:                                            Rs. 54.00"),
        test::hex("1B 45 00"),
        test::line("================================================================"),
        test::hex("1B 61 01"),
        test::line("Thanks"),
        test::line("Come again"),
        test::line("Powered by KESTRO POS"),
        test::hex("1B 64 05 1D 56 01"),
    });

    EXPECT_TRUE(test::sameStream(
        EscPosReceiptEncoder::generateCustomerReceipt(fromCheckout(sale), true, true, PrinterPaperWidth::mm80),
        expected));
}

TEST_F(DocumentFactory, ReceiptDataOfTheWrongKindFailsTheBuild)
{
    // Each text is valid JSON, so checkout() stores it and the throw comes when a field is read. A
    // wrong kind is not replaced by the default that an absent field gets; even a table number
    // must be text.
    const char* wrongKinds[] = {
        R"({"store_name":5})",        R"({"customer_phone":3214567890})", R"({"tax_rate":"16"})",
        R"({"table_number":12})",     R"({"footer_message":false})",      R"({"ntn":1234567})",
        R"({"items":[{"qty":"2"}]})", R"({"items":[{"price":"80"}]})",
    };
    for (const char* data : wrongKinds) {
        EXPECT_THROW(fromCheckout(checkout(data)), Json::type_error) << data;
    }
}

TEST_F(DocumentFactory, FootersMarkReprintsAndDropTheBackEndsDefaultThanks)
{
    EXPECT_EQ(fromCheckout(checkout(nullptr), true).footerMessage,
              QStringLiteral("*** REPRINT ***\nThanks\nCome again"));

    // Blanks alone count as no footer, so the reprint mark stands without a line feed behind it.
    // The loop below needs this blank footer too: nullopt then means that the message was dropped
    // and nothing took its place.
    settings.receiptFooter = QStringLiteral("   ");
    EXPECT_EQ(fromCheckout(checkout(nullptr), true).footerMessage, QStringLiteral("*** REPRINT ***"));
    EXPECT_EQ(fromCheckout(checkout(nullptr)).footerMessage, std::nullopt);

    // The message is trimmed before it is compared, so the second stock phrase is dropped despite
    // the blanks around it. An empty message counts as none, and "See you soon" is kept without
    // its outer blanks.
    const std::pair<const char*, std::optional<QString>> fromReceiptData[] = {
        {R"({"footer_message":"Thank you for dining with us!"})", std::nullopt},
        {R"({"footer_message":" Thank you for your visit! "})", std::nullopt},
        {R"({"footer_message":""})", std::nullopt},
        {R"({"footer_message":"  See you soon \n"})", QStringLiteral("See you soon")},
    };
    for (const auto& [data, footer] : fromReceiptData) {
        EXPECT_EQ(fromCheckout(checkout(data)).footerMessage, footer) << data;
    }
}

TEST_F(DocumentFactory, StoredOrderAsGuestCheckIsUnpaidWithoutFeeChangeOrPhone)
{
    const OrderDetail order = OrderDetail::fromJson(
        Json::parse(R"({"order_id":1042,"payment_status":"paid","payment_method":"card","total":1160,"amount_paid":0,)"
                    R"("created_at":"2024-03-05T04:30:00Z","cart":[{"name":"Chai","price":80,"quantity":2}],)"
                    R"("customer":{"first_name":"Ayesha","telephone":"0321-4567890","table_number":7},)"
                    R"("totals":[{"code":"sub_total","title":"Subtotal","value":1000},)"
                    R"({"code":"tax","title":"GST","value":160}]})"));
    // isProvisional overrules the order: its status "paid" becomes "unpaid" and the telephone is
    // left out. The reprint further down is built from the same order and keeps "paid".
    const ReceiptPrintPayload check =
        buildCustomerReceiptFromOrderDetail(order, terminal.config(), settings, std::nullopt, {.isProvisional = true});
    EXPECT_TRUE(check.isProvisional);
    EXPECT_EQ(check.paymentStatus, QStringLiteral("unpaid"));
    EXPECT_EQ(check.paymentMethod, QStringLiteral("CARD"));
    EXPECT_EQ(check.posFee, 0);
    EXPECT_EQ(check.change, 0);
    EXPECT_EQ(check.customerPhone, std::nullopt);
    EXPECT_EQ(check.customerName, QStringLiteral("Ayesha"));
    // The table is found inside the customer object, as the number 7, and is turned into text; in
    // receipt data a number would throw.
    EXPECT_EQ(check.tableNumber, QStringLiteral("7"));
    // A stored order that names no cashier gets the stock name, not the terminal's "Bilal Ahmed".
    EXPECT_EQ(check.cashierName, QStringLiteral("Cashier"));
    EXPECT_EQ(check.orderNumber, QStringLiteral("#1042"));
    EXPECT_EQ(check.taxTitle, QStringLiteral("GST"));
    // The date is the order's own: 04:30 UTC in created_at becomes 09:30 local time, five hours
    // ahead.
    EXPECT_EQ(check.date, march(5, 9, 30));
    // amount_paid is 0, so the total stands in for the tendered amount.
    EXPECT_EQ(check.amountTendered, 1160);
    EXPECT_EQ(check.items[0].lineTotal, 160);

    const ReceiptPrintPayload receipt =
        buildCustomerReceiptFromOrderDetail(order, terminal.config(), settings, std::nullopt, {.isReprint = true});
    EXPECT_EQ(receipt.paymentStatus, QStringLiteral("paid"));
    EXPECT_TRUE(receipt.isReprint);
    EXPECT_EQ(receipt.footerMessage, QStringLiteral("*** REPRINT ***\nThanks\nCome again"));
}

TEST_F(DocumentFactory, NamesFallBackFromTheTenantToTheLocation)
{
    // An empty tenant name counts as missing, and the store takes the settings' location name.
    // Terminal and staff are absent here, which brings out the stock names TERM-01 and Cashier.
    test::ConfigFixture unnamed{Json::parse(R"({"pos_tenant_name":"","pos_active_location_name":"Gulberg Branch"})"),
                                Json::object()};
    const ReceiptPrintPayload payload =
        buildCustomerReceiptFromCheckout(checkout(nullptr), unnamed.config(), settings, false, std::nullopt, clock);
    EXPECT_EQ(payload.storeName, QStringLiteral("Gulberg"));
    EXPECT_EQ(payload.branchName, QStringLiteral("Gulberg"));
    EXPECT_EQ(payload.terminalName, QStringLiteral("TERM-01"));
    EXPECT_EQ(payload.cashierName, QStringLiteral("Cashier"));
    // The X report has its own stock name for a nameless terminal, "Register 1", where the receipt
    // says TERM-01. The store name is printed in capitals, the branch as it is.
    EXPECT_TRUE(
        test::printsLines(buildXReport(XReportData{}, unnamed.config(), PrinterPaperWidth::mm58, settings, clock),
                          {"GULBERG", "Gulberg", "Register 1"}));

    // Without the settings' name the two part ways: the branch goes on to the config's "Gulberg
    // Branch", but the store name stays empty.
    settings.locationName.clear();
    const ReceiptPrintPayload noLocation =
        buildCustomerReceiptFromCheckout(checkout(nullptr), unnamed.config(), settings, false, std::nullopt, clock);
    EXPECT_EQ(noLocation.storeName, QString());
    EXPECT_EQ(noLocation.branchName, QStringLiteral("Gulberg Branch"));

    // A terminal with an id but no name shows the bare id; TERM-01 came up above with both
    // missing.
    test::ConfigFixture numbered{Json::parse(R"({"pos_terminal_id":"7"})"), Json::object()};
    EXPECT_EQ(
        buildCustomerReceiptFromCheckout(checkout(nullptr), numbered.config(), settings, false, std::nullopt, clock)
            .terminalName,
        QStringLiteral("7"));
}

TEST_F(DocumentFactory, ReportsPrintTheTerminalsNamesAndTime)
{
    ZReportData report;
    // The id goes into the report itself, since the nameless config below has none: "Terminal #3"
    // is made from it. With the paired terminal the name "Counter 1" is printed instead.
    report.terminalId = QStringLiteral("3");
    const QByteArray dayEnd = buildZReport(report, terminal.config(), PrinterPaperWidth::mm80, settings, clock);
    EXPECT_TRUE(test::printsLines(dayEnd, {"KARAHI CORNER", "Gulberg", "Counter 1"}));

    test::ConfigFixture unnamed{Json::object(), Json::object()};
    EXPECT_TRUE(test::printsLines(buildZReport(report, unnamed.config(), PrinterPaperWidth::mm58, settings, clock),
                                  {"GULBERG", "Gulberg", "Terminal #3"}));
    // The cashier is the name passed in, not the config's "Bilal Ahmed". The voucher prints the
    // clock in 24 hours, 14:05:09, where the customer receipt prints 02:05 PM.
    EXPECT_TRUE(test::printsLines(buildCashDropVoucher(CashDropResult{}, QStringLiteral("Hina Tariq"),
                                                       terminal.config(), PrinterPaperWidth::mm58, settings, QString(),
                                                       500, QStringLiteral("paid_in"), clock),
                                  {"Date & Time: 05/03/2024 14:05:09", "Cashier:              Hina Tariq"}));
}

TEST_F(DocumentFactory, CashSettlementOpensTheDrawerOnlyWhenTheRolesAllowIt)
{
    struct Case {
        bool isCash;
        bool opensOnCash;
        bool pulses;
    };
    // All four combinations: the pulse needs a cash payment and the setting together, and either
    // one alone is not enough.
    const Case cases[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    for (const Case& c : cases) {
        const QByteArray bytes =
            buildKhataSettlementReceipt(KhataSettleResult{}, CustomerModel{},
                                        TerminalPrinterConfig{}.copyWith({.openCashDrawerOnCash = c.opensOnCash}),
                                        terminal.config(), c.isCash, PrinterPaperWidth::mm58, settings, clock);
        EXPECT_EQ(bytes.contains(test::hex("1B 70 00 19 FA").bytes), c.pulses) << c.isCash << c.opensOnCash;
        // Here the cashier is the config's staff name. printedLines() takes out a pulse by its
        // length of five, so the row reads the same whether one was sent or not.
        EXPECT_TRUE(test::printsLines(bytes, {"Cashier:             Bilal Ahmed"}));
    }
}
