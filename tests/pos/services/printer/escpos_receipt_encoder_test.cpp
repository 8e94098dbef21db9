/*
 * Pins down the ESC/POS bytes that receipts, guest checks and kitchen dockets turn into, on wide
 * and narrow paper. A fixture builds three sample payloads; a test either compares the complete
 * stream with one written out by hand, or changes a few fields and looks for lines that should
 * appear or vanish. The last tests call the line builders directly, without a payload: text to
 * bytes, two-column rows, printer setup and rules. The samples' figures depend on one another, so
 * a changed amount has to be followed through the expected lines.
 */
#include "pos/services/printer/encoders/escpos_receipt_encoder.h"

#include "escpos_stream.h"
#include "pos/repositories/param_case_name.h"
#include "pos/services/printer/models/kitchen_docket_payload.h"
#include "pos/services/printer/models/receipt_print_payload.h"
#include "print_fixture.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string_view>
#include <vector>

using namespace EscPosReceiptEncoder;
using namespace std::string_view_literals;

namespace {

// The expected lines are laid out by hand for 64 columns on wide paper and 32 on narrow. The setup
// bytes differ after 1D 57, which sets the print area in dots, low byte first: 40 02 is 2 * 256 +
// 64 = 576, and 80 01 is 256 + 128 = 384.
const PrinterPaperWidth wide = PrinterPaperWidth::mm80;
const PrinterPaperWidth narrow = PrinterPaperWidth::mm58;

// A raster block as the logo service hands it out; the receipt copies it unchanged.
const QByteArray logoBlock = test::hex("1B 61 01 1D 76 30 00 01 00 02 00 80 01 1B 61 00 0A").bytes;

// The line total is passed in, not computed, so callers keep it equal to quantity times unit
// price. Options, comment and refunded quantity stay at their defaults until a caller sets them.
ReceiptItemPayload item(qint64 quantity, const QString& name, double unitPrice, double lineTotal)
{
    ReceiptItemPayload line;
    line.quantity = quantity;
    line.name = name;
    line.unitPrice = unitPrice;
    line.lineTotal = lineTotal;
    return line;
}

// The samples are returned by value, so a test can change its copy without affecting another test.
class ReceiptEncoder : public test::PrintFixture {
protected:
    // A paid cash sale whose figures add up: the items give 2,900 + 320 + 350 = 3,570; less the
    // discount of 100 that is 3,470; 16 % of it is 555.20; with the fee of 1 the total is
    // 4,026.20, and 4,100 tendered leaves 73.80 in change. Changing one of these means changing
    // the others and the expected stream.
    ReceiptPrintPayload cashSale() const
    {
        ReceiptPrintPayload payload;
        payload.logoBytes = logoBlock;
        payload.storeName = QStringLiteral("Karahi Corner");
        payload.branchName = QStringLiteral("Gulberg");
        payload.address = QStringLiteral("12 Main Boulevard, Lahore");
        payload.telephone = QStringLiteral("042-111-222");
        payload.terminalName = QStringLiteral("Counter 1");
        payload.orderNumber = QStringLiteral("INV-1001");
        payload.orderType = QStringLiteral("dinein");
        payload.tableNumber = QStringLiteral("12");
        // Day, hour, minute, second. The receipt prints this as 05/03/2024 02:05 PM, leaving out
        // the seconds that a kitchen docket shows.
        payload.date = march(5, 14, 5, 9);
        payload.cashierName = QStringLiteral("Bilal Ahmed");
        payload.customerName = QStringLiteral("Ayesha Malik");
        payload.customerPhone = QStringLiteral("0321-4567890");
        ReceiptItemPayload karahi = item(2, QStringLiteral("Chicken Karahi"), 1450, 2900);
        karahi.options = {QStringLiteral("Half"), QStringLiteral("Extra spicy")};
        karahi.comment = QStringLiteral("Less oil");
        // The last name has 39 characters, too many to share a wide line with price and total, so
        // it covers the layout where the name stands alone and the figures follow below.
        payload.items = {karahi, item(4, QStringLiteral("Garlic Naan"), 80, 320),
                         item(1, QStringLiteral("Mint Margarita Pitcher with Crushed Ice"), 350, 350)};
        payload.subtotal = 3570;
        payload.discount = 100;
        payload.taxAmount = 555.2;
        payload.taxRate = 16;
        payload.posFee = 1;
        payload.total = 4026.2;
        payload.paymentMethod = QStringLiteral("CASH");
        payload.paymentStatus = QStringLiteral("paid");
        payload.amountTendered = 4100;
        payload.change = 73.8;
        payload.fiscalInvoiceNumber = QStringLiteral("PRA-778812");
        payload.businessNtn = QStringLiteral("1234567-8");
        // The stray blanks, the CRLF and the trailing newline are deliberate: the message must
        // come out as two trimmed lines with no empty one after them.
        payload.headerMessage = QStringLiteral("  Fresh & Halal\r\nOpen 7 days\n");
        // Of these four lines two are printed. The standard thank-you sentence and the empty line
        // are dropped, while "Thanks" and "Come again" stay.
        payload.footerMessage = QStringLiteral("Thanks\nThank you for your visit!\n\nCome again");
        payload.isTaxEnabled = true;
        // The final receipt labels its tax with taxRate above; these two rates matter to the
        // estimate on a guest check.
        payload.cashTaxRate = 16;
        payload.cardTaxRate = 5;
        payload.netTotal = payload.total;
        return payload;
    }

    // An unpaid bill that is still provisional. It has no logo, phone or fiscal number, so the
    // rows for them must be missing from the print, not blank.
    ReceiptPrintPayload guestCheck() const
    {
        ReceiptPrintPayload payload;
        payload.storeName = QStringLiteral("Karahi Corner");
        payload.branchName = QStringLiteral("Gulberg");
        payload.terminalName = QStringLiteral("Counter 1");
        payload.orderNumber = QStringLiteral("#1042");
        payload.orderType = QStringLiteral("dinein");
        payload.tableNumber = QStringLiteral("7");
        payload.date = march(5, 9, 30);
        payload.cashierName = QStringLiteral("Hina Tariq");
        // A walk-in name counts as no customer, so no Customer row is expected.
        payload.customerName = QStringLiteral("Walk-In");
        ReceiptItemPayload kebab = item(1, QStringLiteral("Seekh Kebab"), 650, 650);
        kebab.options = {QStringLiteral("Extra chutney")};
        payload.items = {item(2, QStringLiteral("Chicken Tikka Boti"), 850, 1700), kebab};
        payload.subtotal = 2350;
        payload.discount = 50;
        // Not printed on a provisional bill: the tax shown there is worked out from the two rates
        // below, once for cash and once for card.
        payload.taxAmount = 368;
        payload.total = 2350;
        payload.paymentMethod = QStringLiteral("CASH");
        payload.paymentStatus = QStringLiteral("unpaid");
        payload.footerMessage = QStringLiteral("Pay at the counter");
        payload.isProvisional = true;
        payload.isTaxEnabled = true;
        // The half is deliberate: the heading rounds it to 17 % while the amount is still worked
        // out with 16.5.
        payload.cashTaxRate = 16.5;
        payload.cardTaxRate = 5;
        payload.netTotal = payload.total;
        return payload;
    }

    // A card sale printed again after part of it came back. Branch, tax, discount and fee are left
    // unset, so the rows for them must vanish.
    ReceiptPrintPayload refundedReprint() const
    {
        ReceiptPrintPayload payload;
        payload.storeName = QStringLiteral("Karahi Corner");
        payload.terminalName = QStringLiteral("Counter 2");
        payload.orderNumber = QStringLiteral("INV-0990");
        payload.orderType = QStringLiteral("pickup");
        payload.date = march(4, 23, 45);
        payload.cashierName = QStringLiteral("Cashier");
        payload.customerName = QStringLiteral("Usman Ali");
        // Nothing but zeros counts as no phone number, so the customer's name is printed alone.
        payload.customerPhone = QStringLiteral("000-0000");
        ReceiptItemPayload burger = item(3, QStringLiteral("Beef Burger"), 600, 1800);
        // One of three returned prints "[RETURNED: 1 of 3]"; the fries below, with both returned,
        // print "[RETURNED / REFUNDED]" without a count.
        burger.refundedQuantity = 1;
        ReceiptItemPayload fries = item(2, QStringLiteral("Fries"), 250, 500);
        fries.refundedQuantity = 2;
        payload.items = {burger, fries};
        payload.subtotal = 2300;
        payload.total = 2300;
        payload.paymentMethod = QStringLiteral("CARD");
        // Printed in capitals with the underscore turned into a blank: PARTIALLY REFUNDED.
        payload.paymentStatus = QStringLiteral("partially_refunded");
        // Set although the sale went on a card, to show that the tendered amount is left out for
        // that method.
        payload.amountTendered = 2300;
        payload.footerMessage = QStringLiteral("*** REPRINT ***\nThanks");
        payload.isReprint = true;
        // Printed as given, not worked out from the returned lines. The net total below is 2,300 -
        // 850 = 1,450 and takes the place of the total due.
        payload.refundedAmount = 850;
        payload.netTotal = 1450;
        return payload;
    }
};

} // namespace

// Compares the complete stream, so a byte added, lost or moved anywhere in the layout fails the
// test.
TEST_F(ReceiptEncoder, CashSaleOnWidePaperCarriesLogoAndDrawerPulse)
{
    // The drawer pulse, 1B 70 00 19 FA, sits directly after the reset 1B 40 and before the rest of
    // the setup. The logo block ends by switching to left alignment, so after it comes a new
    // reset, followed by centring and bold for the store name. The closing bytes feed five lines
    // and make a partial cut, so the last text clears the cutter.
    const QByteArray expected = test::stream({
        test::hex("1B 40 1B 70 00 19 FA 18 1C 2E 1B 4D 00 1B 20 00 1D 4C 00 00 1D 57 40 02 1B 32 1B 61 01 1D 76 30 00 "
                  "01 00 02 00 80 01 1B 61 00 0A 0A 1B 40 1C 2E 1B 61 01 1B 45 01"),
        test::line("Karahi Corner"),
        test::hex("1B 45 00 1B 45 01"),
        test::line("Gulberg"),
        test::hex("1B 45 00"),
        test::line("12 Main Boulevard, Lahore"),
        test::line("Tel: 042-111-222"),
        test::line("Fresh & Halal"),
        test::line("Open 7 days"),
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
        test::line("Order Type:                                   DINEIN (Table: 12)"),
        test::line("Payment:                                             CASH (PAID)"),
        test::line("Cashier:                                             Bilal Ahmed"),
        test::line("Customer:                            Ayesha Malik (0321-4567890)"),
        test::line("NTN:                                                   1234567-8"),
        test::line("----------------------------------------------------------------"),
        test::line("QTY  ITEM                                      PRICE       TOTAL"),
        test::line("----------------------------------------------------------------"),
        test::line("2x   Chicken Karahi                    Rs. 1,450.00 Rs. 2,900.00"),
        test::line("     + Half"),
        test::line("     + Extra spicy"),
        test::line("     Note: Less oil"),
        test::line("4x   Garlic Naan                           Rs. 80.00  Rs. 320.00"),
        test::line("Mint Margarita Pitcher with Crushed Ice"),
        test::line("  1x                                      Rs. 350.00  Rs. 350.00"),
        test::line("----------------------------------------------------------------"),
        test::line("Subtotal:                                           Rs. 3,570.00"),
        test::line("Discount:                                           - Rs. 100.00"),
        test::line("Sales Tax (16%):                                      Rs. 555.20"),
        test::line("POS Service Fee:                                        Rs. 1.00"),
        test::line("================================================================"),
        test::hex("1B 45 01"),
        test::line("TOTAL DUE:                                          Rs. 4,026.20"),
        test::hex("1B 45 00"),
        test::line("----------------------------------------------------------------"),
        test::line("Payment Mode:                                               CASH"),
        test::line("Amount Tendered:                                    Rs. 4,100.00"),
        test::hex("1B 45 01"),
        test::line("CHANGE DUE:                                            Rs. 73.80"),
        test::hex("1B 45 00"),
        test::line("----------------------------------------------------------------"),
        test::hex("1B 61 01 1B 45 01"),
        test::line("PRA FISCAL INVOICE"),
        test::hex("1B 45 00"),
        test::line("FBR/PRA Inv #: PRA-778812"),
        test::line("================================================================"),
        test::hex("1B 61 01"),
        test::line("Thanks"),
        test::line("Come again"),
        test::line("Powered by KESTRO POS"),
        test::hex("1B 64 05 1D 56 01"),
    });

    // The first flag asks for the drawer pulse and the second for the logo; both are on here.
    EXPECT_TRUE(test::sameStream(generateCustomerReceipt(cashSale(), true, true, wide), expected));
}

// Both flags are on, yet no drawer pulse is expected: a provisional bill takes no money, so it
// must not open the drawer whatever the caller asks for.
TEST_F(ReceiptEncoder, NarrowGuestCheckEstimatesBothTendersAndNeverOpensTheDrawer)
{
    // The estimates start from 2,350 - 50 = 2,300. Cash at 16.5 % adds 379.50 and gives 2,679.50,
    // although the heading says 17 %; card at 5 % adds 115.00 and gives 2,415.00. Narrow paper has
    // no price column. "Chicken Tikka Boti" has 18 characters, but beside the four columns for the
    // quantity and a total of 12 characters just 16 are left, so the name moves to its own line.
    const QByteArray expected = test::stream({
        test::hex("1B 40 18 1C 2E 1B 4D 00 1B 20 00 1D 4C 00 00 1D 57 80 01 1B 32 1B 61 01 1B 45 01"),
        test::line("Karahi Corner"),
        test::hex("1B 45 00 1B 45 01"),
        test::line("Gulberg"),
        test::hex("1B 45 00"),
        test::line(""),
        test::hex("1B 45 01"),
        test::line("*** PROVISIONAL BILL / GUEST CHECK ***"),
        test::line("*** NOT A VALID TAX RECEIPT ***"),
        test::hex("1B 45 00"),
        test::line("================================"),
        test::hex("1B 61 00"),
        test::line("Order ID:                  #1042"),
        test::line("Date / Time: 05/03/2024 09:30 AM"),
        test::line("Branch:                  Gulberg"),
        test::line("POS ID:                Counter 1"),
        test::line("Order Type:    DINEIN (Table: 7)"),
        test::line("Payment:           CASH (UNPAID)"),
        test::line("Cashier:              Hina Tariq"),
        test::line("--------------------------------"),
        test::line("QTY ITEM                   TOTAL"),
        test::line("--------------------------------"),
        test::line("Chicken Tikka Boti"),
        test::line("  2x                Rs. 1,700.00"),
        test::line("1x  Seekh Kebab       Rs. 650.00"),
        test::line("     + Extra chutney"),
        test::line("--------------------------------"),
        test::line("Subtotal:           Rs. 2,350.00"),
        test::line("Discount:            - Rs. 50.00"),
        test::line("================================"),
        test::hex("1B 45 01"),
        test::line("TOTAL DUE:          Rs. 2,350.00"),
        test::hex("1B 45 00"),
        test::line("================================"),
        test::hex("1B 61 01 1B 45 01"),
        test::line("PAYMENT ESTIMATE & TAX BREAKDOWN"),
        test::hex("1B 45 00"),
        test::line("--------------------------------"),
        test::hex("1B 61 00 1B 45 01"),
        test::line("[ CASH PAYMENT (17% Tax) ]"),
        test::hex("1B 45 00"),
        test::line("  Sales Tax:          Rs. 379.50"),
        test::hex("1B 45 01"),
        test::line("  Estimated Total:  Rs. 2,679.50"),
        test::hex("1B 45 00"),
        test::line("................................"),
        test::hex("1B 45 01"),
        test::line("[ CARD / DIGITAL (5% Tax) ]"),
        test::hex("1B 45 00"),
        test::line("  Sales Tax:          Rs. 115.00"),
        test::hex("1B 45 01"),
        test::line("  Estimated Total:  Rs. 2,415.00"),
        test::hex("1B 45 00"),
        test::line("================================"),
        test::hex("1B 61 01"),
        test::line("Pay at the counter"),
        test::line("Powered by KESTRO POS"),
        test::hex("1B 64 05 1D 56 01"),
    });

    EXPECT_TRUE(test::sameStream(generateCustomerReceipt(guestCheck(), true, true, narrow), expected));
}

// The copy mark and the refund title are independent, so a refunded reprint carries both, one
// under the other.
TEST_F(ReceiptEncoder, RefundedReprintMarksTheCopyAndTheReturnedLines)
{
    // The refund title takes the place of the invoice title, and NET REVISED TOTAL that of TOTAL
    // DUE, with the original total kept in a row above. The pulse is there because the caller
    // asked for it; being a reprint does not suppress it.
    const QByteArray expected = test::stream({
        test::hex("1B 40 1B 70 00 19 FA 18 1C 2E 1B 4D 00 1B 20 00 1D 4C 00 00 1D 57 40 02 1B 32 1B 61 01 1B 45 01"),
        test::line("Karahi Corner"),
        test::hex("1B 45 00"),
        test::line(""),
        test::hex("1B 45 01"),
        test::line("*** DUPLICATE COPY ***"),
        test::line("*** PARTIAL REFUND RECEIPT ***"),
        test::hex("1B 45 00"),
        test::line("================================================================"),
        test::hex("1B 61 00"),
        test::line("Invoice #:                                              INV-0990"),
        test::line("Date / Time:                                 04/03/2024 11:45 PM"),
        test::line("POS ID:                                                Counter 2"),
        test::line("Order Type:                                               PICKUP"),
        test::line("Payment:                               CARD (PARTIALLY REFUNDED)"),
        test::line("Cashier:                                                 Cashier"),
        test::line("Customer:                                              Usman Ali"),
        test::line("----------------------------------------------------------------"),
        test::line("QTY  ITEM                                      PRICE       TOTAL"),
        test::line("----------------------------------------------------------------"),
        test::line("3x   Beef Burger                         Rs. 600.00 Rs. 1,800.00"),
        test::line("     [RETURNED: 1 of 3]"),
        test::line("2x   Fries                                Rs. 250.00  Rs. 500.00"),
        test::line("     [RETURNED / REFUNDED]"),
        test::line("----------------------------------------------------------------"),
        test::line("Subtotal:                                           Rs. 2,300.00"),
        test::line("Total (Original):                                   Rs. 2,300.00"),
        test::line("Total Refunded:                                     - Rs. 850.00"),
        test::line("================================================================"),
        test::hex("1B 45 01"),
        test::line("NET REVISED TOTAL:                                  Rs. 1,450.00"),
        test::hex("1B 45 00"),
        test::line("----------------------------------------------------------------"),
        test::line("Payment Mode:                                               CARD"),
        test::line("================================================================"),
        test::hex("1B 61 01"),
        test::line("*** REPRINT ***"),
        test::line("Thanks"),
        test::line("Powered by KESTRO POS"),
        test::hex("1B 64 05 1D 56 01"),
    });

    EXPECT_TRUE(test::sameStream(generateCustomerReceipt(refundedReprint(), true, false, wide), expected));
}

// A docket tells the kitchen what to cook, so its payload has no amounts. A reprint has to open
// with the warning not to prepare the order again, ahead of the ticket's own title.
TEST_F(ReceiptEncoder, ReprintedKitchenDocketCarriesOptionsNotesAndNoPrices)
{
    KitchenDocketPayload docket;
    docket.stationName = QStringLiteral("Grill");
    docket.orderNumber = QStringLiteral("#1042");
    docket.orderType = QStringLiteral("dinein");
    docket.tableNumber = QStringLiteral("12");
    docket.roundNumber = 2;
    docket.printTime = march(5, 14, 5, 9);
    docket.isReprint = true;
    KitchenDocketItemPayload karahi{QStringLiteral("Chicken Karahi"),
                                    2,
                                    {QStringLiteral("Half"), QStringLiteral("Extra spicy")},
                                    QStringLiteral("Less oil")};
    // No options and an empty note: this item must print its name line alone, without an empty
    // NOTE row.
    docket.items = {karahi, KitchenDocketItemPayload{QStringLiteral("Garlic Naan"), 4, {}, QStringLiteral("")}};

    // Station and item names are printed in capitals, while options and notes keep their case.
    // Bold goes off after an item, and one line is fed (1B 64 01) before the next, so a missing 1B
    // 45 00 would let bold run on into the options.
    const QByteArray expected = test::stream({
        test::hex("1B 40 18 1C 2E 1B 4D 00 1B 20 00 1D 4C 00 00 1D 57 80 01 1B 32 1B 61 01 1B 45 01"),
        test::line("*** DUPLICATE / REPRINT ***"),
        test::line("*** DO NOT RE-PREP ***"),
        test::line("--------------------------------"),
        test::line("*** KITCHEN TICKET ***"),
        test::line("STATION: GRILL"),
        test::hex("1B 45 00"),
        test::line("================================"),
        test::hex("1B 61 00 1B 45 01"),
        test::line("ORDER: #1042"),
        test::line("TYPE: DINEIN   TBL: 12"),
        test::hex("1B 45 00"),
        test::line("Time: 02:05:09 PM      Round: #2"),
        test::line("================================"),
        test::hex("1B 45 01"),
        test::line("[ 2x ]  CHICKEN KARAHI"),
        test::hex("1B 45 00"),
        test::line("    * Half"),
        test::line("    * Extra spicy"),
        test::hex("1B 45 01"),
        test::line("    >> NOTE: Less oil"),
        test::hex("1B 45 00 1B 64 01 1B 45 01"),
        test::line("[ 4x ]  GARLIC NAAN"),
        test::hex("1B 45 00 1B 64 01"),
        test::line("================================"),
        test::hex("1B 61 01"),
        test::line("Kestro POS Kitchen Spooler"),
        test::hex("1B 64 05 1D 56 01"),
    });

    EXPECT_TRUE(test::sameStream(generateKitchenDocket(docket, narrow), expected));
}

namespace {

// One variation of the wide cash sale, and lines that must and texts that
// must not print.
struct LayoutCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything; what a case
    // needs must be written inside its own lambda.
    void (*change)(ReceiptPrintPayload&);
    // Looked up one at a time, so a case says nothing about the order of its lines.
    std::vector<const char*> printed;
    // Searched for anywhere in the bytes, so a fragment such as "%)" is enough to rule out a whole
    // kind of row.
    std::vector<const char*> notPrinted;
};

// Lets GoogleTest show the case's name when it reports a parameter, instead of the raw bytes of
// the struct.
void PrintTo(const LayoutCase& c, std::ostream* out)
{
    *out << c.name;
}

// Takes just the parameter interface, because the fixture already brings in the test base class;
// TestWithParam would add a second one and make the class ambiguous.
class ReceiptLayout : public ReceiptEncoder, public ::testing::WithParamInterface<LayoutCase> { };

// Starts from the complete cash sale and applies one change, so a missing or surplus row can be
// traced to that change.
TEST_P(ReceiptLayout, PrintsWhatThePayloadHolds)
{
    ReceiptPrintPayload payload = cashSale();
    GetParam().change(payload);
    const QByteArray bytes = generateCustomerReceipt(payload, true, true, wide);
    for (const char* line : GetParam().printed) {
        EXPECT_TRUE(test::printsLines(bytes, {line}));
    }
    for (const char* text : GetParam().notPrinted) {
        EXPECT_FALSE(bytes.contains(text)) << text;
    }
}

// Several cases sit on a boundary. A tax of 0.001 is too small to earn the word TAX in the title.
// A phone counts only with a digit other than zero, so "N/A" and "0000-000 000" are both left out.
// A tax title gets a colon unless it ends in one, and without a title the rate goes into the
// label, or is dropped when it is zero. An unknown payment status falls back to UNPAID, the answer
// that does not claim money was received.
INSTANTIATE_TEST_SUITE_P(
    Receipt, ReceiptLayout,
    ::testing::Values(
        LayoutCase{"tax of a tenth of a cent is no tax",
                   [](ReceiptPrintPayload& p) { p.taxAmount = 0.001; },
                   {"*** FINAL INVOICE ***"},
                   {"TAX INVOICE"}},
        LayoutCase{"refund leaving a cent is full",
                   [](ReceiptPrintPayload& p) {
                       // 4,026.20 less 4,026.19 leaves 0.01, and a remainder of one cent still
                       // gets the full refund title. The net total is set to match, as it is the
                       // amount printed.
                       p.refundedAmount = 4026.19;
                       p.netTotal = 0.01;
                   },
                   {"*** FULL REFUND RECEIPT ***", "NET REVISED TOTAL:                                      Rs. 0.01"},
                   {"TOTAL DUE:"}},
        LayoutCase{"refund leaving more is partial",
                   [](ReceiptPrintPayload& p) {
                       // 4,026.20 less 26.20 leaves 4,000, well over a cent, so the title turns to
                       // partial.
                       p.refundedAmount = 26.2;
                       p.netTotal = 4000;
                   },
                   {"*** PARTIAL REFUND RECEIPT ***",
                    "Total (Original):                                   Rs. 4,026.20",
                    "Total Refunded:                                      - Rs. 26.20"},
                   {}},
        LayoutCase{"guest is a walk in",
                   [](ReceiptPrintPayload& p) { p.customerName = QStringLiteral(" Guest "); },
                   {},
                   {"Customer:"}},
        LayoutCase{"blank customer is a walk in",
                   [](ReceiptPrintPayload& p) { p.customerName = QStringLiteral("  "); },
                   {},
                   {"Customer:"}},
        LayoutCase{"phone without digits is left out",
                   [](ReceiptPrintPayload& p) { p.customerPhone = QStringLiteral("N/A"); },
                   {"Customer:                                           Ayesha Malik"},
                   {"N/A"}},
        LayoutCase{"phone of zeros is left out",
                   [](ReceiptPrintPayload& p) { p.customerPhone = QStringLiteral("0000-000 000"); },
                   {"Customer:                                           Ayesha Malik"},
                   {"0000"}},
        LayoutCase{"card shows no cash rows",
                   [](ReceiptPrintPayload& p) { p.paymentMethod = QStringLiteral("CARD"); },
                   {"Payment Mode:                                               CARD",
                    "Payment:                                             CARD (PAID)"},
                   {"Amount Tendered:", "CHANGE DUE:"}},
        LayoutCase{"exact cash shows no change",
                   [](ReceiptPrintPayload& p) { p.change = 0; },
                   {"Amount Tendered:                                    Rs. 4,100.00"},
                   {"CHANGE DUE:"}},
        LayoutCase{"tax title gains a colon",
                   [](ReceiptPrintPayload& p) { p.taxTitle = QStringLiteral("GST"); },
                   {"GST:                                                  Rs. 555.20"},
                   {"Sales Tax"}},
        LayoutCase{"tax title with a colon stays",
                   [](ReceiptPrintPayload& p) { p.taxTitle = QStringLiteral("PRA Tax 16%:"); },
                   {"PRA Tax 16%:                                          Rs. 555.20"},
                   {"16%::"}},
        LayoutCase{"no rate and no title",
                   [](ReceiptPrintPayload& p) { p.taxRate = 0; },
                   {"Sales Tax:                                            Rs. 555.20"},
                   {"%)"}},
        LayoutCase{"voided status",
                   [](ReceiptPrintPayload& p) { p.paymentStatus = QStringLiteral("VOIDED"); },
                   {"Payment:                                           CASH (VOIDED)"},
                   {}},
        LayoutCase{"unknown status reads unpaid",
                   [](ReceiptPrintPayload& p) { p.paymentStatus = QStringLiteral("pending"); },
                   {"Payment:                                           CASH (UNPAID)"},
                   {}},
        LayoutCase{
            "no fiscal number", [](ReceiptPrintPayload& p) { p.fiscalInvoiceNumber = QString(); }, {}, {"FISCAL"}},
        LayoutCase{"thanks alone leaves the signature",
                   [](ReceiptPrintPayload& p) { p.footerMessage = QStringLiteral("Thank you for your visit!"); },
                   {},
                   {"Thank you", "Thanks"}},
        LayoutCase{"strn and no ntn",
                   [](ReceiptPrintPayload& p) {
                       // The two tax numbers are independent: with the first one absent its row
                       // disappears, and the other still prints.
                       p.businessNtn.reset();
                       p.businessStrn = QStringLiteral("32-77-8761-123-45");
                   },
                   {"STRN:                                          32-77-8761-123-45"},
                   {"NTN:"}}),
    test::paramCaseName<LayoutCase>);

} // namespace

// Shows that neither flag leaves a trace when it is off, and that a logo switched on but empty
// behaves like one switched off.
TEST_F(ReceiptEncoder, DrawerAndLogoFollowTheCallerOnAFinalReceipt)
{
    const QByteArray plain = generateCustomerReceipt(cashSale(), false, false, wide);
    // The reset is followed directly by 18 1C 2E, so nothing was put in the place where the drawer
    // pulse would go.
    EXPECT_TRUE(plain.startsWith(test::hex("1B 40 18 1C 2E").bytes));
    EXPECT_FALSE(plain.contains(test::hex("1B 70").bytes));
    EXPECT_FALSE(plain.contains(logoBlock));

    ReceiptPrintPayload withoutLogo = cashSale();
    withoutLogo.logoBytes = QByteArray();
    // Equal to the last byte: without logo bytes there must be no extra line feed and no second
    // reset either, though the flag is on.
    EXPECT_TRUE(test::sameStream(generateCustomerReceipt(withoutLogo, false, true, wide), plain));
}

// Covers the three outcomes on narrow paper: a name too long for its column, a short one, and one
// that would fit exactly but leave no blank.
TEST_F(ReceiptEncoder, NarrowItemWithALongNameEndsItsTotalAtTheLastColumn)
{
    ReceiptPrintPayload payload = cashSale();
    // A name that would touch a total of Rs. 1,000.00 or more goes on its own
    // line too: a blank always separates the two.
    payload.items = {item(2, QStringLiteral("Chicken Karahi Special Family Pot"), 1450, 2900),
                     item(10, QStringLiteral("Naan"), 80, 800), item(2, QStringLiteral("Seekh Kebab Pots"), 950, 1900)};
    // The exact fit is "Seekh Kebab Pots": 4 columns for the quantity, 16 for the name and 12 for
    // "Rs. 1,900.00" make 32, the full width with no gap. "Naan" stays on the line with its total,
    // and "10x" still leaves a blank before the name.
    const QByteArray bytes = generateCustomerReceipt(payload, false, false, narrow);
    EXPECT_TRUE(bytes.contains("\nChicken Karahi Special Family Pot\n"
                               "  2x                Rs. 2,900.00\n"
                               "10x Naan              Rs. 800.00\n"
                               "Seekh Kebab Pots\n"
                               "  2x                Rs. 1,900.00\n"));
}

// Rates printed without decimals round half away from zero, in the tax label
// and in both headings of the guest check's estimate.
TEST_F(ReceiptEncoder, RatesWithoutDecimalsRoundHalvesAwayFromZero)
{
    struct Case {
        double rate;
        const char* printed;
    };
    // 16.5, 2.5 and 0.5 tell the two ways of rounding apart: rounding halves to even would print
    // 16, 2 and 0. These halves are exact in binary, so no representation error blurs the result,
    // and 12.25 checks that less than a half still rounds down.
    const Case cases[] = {{16.5, "17"}, {17.5, "18"}, {2.5, "3"}, {0.5, "1"}, {16, "16"}, {5, "5"}, {12.25, "12"}};
    for (const Case& c : cases) {
        ReceiptPrintPayload sale = cashSale();
        // Changes the label alone; the tax amount stays at the sample's 555.20, since the receipt
        // prints the amount it is given.
        sale.taxRate = c.rate;
        EXPECT_TRUE(generateCustomerReceipt(sale, false, false, wide)
                        .contains(QStringLiteral("\nSales Tax (%1%):").arg(QLatin1String(c.printed)).toLatin1()))
            << c.rate;

        ReceiptPrintPayload check = guestCheck();
        // Both rates get the same value, so one expected number serves both headings. Even 0.5 is
        // above zero and keeps the estimate on the bill.
        check.cashTaxRate = c.rate;
        check.cardTaxRate = c.rate;
        const QByteArray bytes = generateCustomerReceipt(check, false, false, narrow);
        EXPECT_TRUE(
            bytes.contains(QStringLiteral("[ CASH PAYMENT (%1% Tax) ]\n").arg(QLatin1String(c.printed)).toLatin1()))
            << c.rate;
        EXPECT_TRUE(
            bytes.contains(QStringLiteral("[ CARD / DIGITAL (%1% Tax) ]\n").arg(QLatin1String(c.printed)).toLatin1()))
            << c.rate;
    }
}

// The discounted base is 1,000 - 100 = 900. For cash with exclusive tax, 16 % of it is 144.00,
// added on top to make 1,044.00. With inclusive tax the 900 already holds the tax, so its share is
// 900 * 16 / 116 = 124.14 and the estimated total stays at 900.00.
TEST_F(ReceiptEncoder, GuestCheckEstimatesInclusiveAndExclusiveTax)
{
    // Subtotal 1,000 less a discount of 100, at 16 % cash and 5 % card; the
    // POS fee is in neither estimate.
    const std::pair<bool, const char*> cases[] = {
        {false,
         "  Sales Tax:          Rs. 144.00\n"
         "\x1B\x45\x01  Estimated Total:  Rs. 1,044.00\n"
         "\x1B\x45\x00................................\n"
         "\x1B\x45\x01[ CARD / DIGITAL (5% Tax) ]\n"
         "\x1B\x45\x00  Sales Tax:           Rs. 45.00\n"
         "\x1B\x45\x01  Estimated Total:    Rs. 945.00\n"},
        {true,
         "  Sales Tax:          Rs. 124.14\n"
         "\x1B\x45\x01  Estimated Total:    Rs. 900.00\n"
         "\x1B\x45\x00................................\n"
         "\x1B\x45\x01[ CARD / DIGITAL (5% Tax) ]\n"
         "\x1B\x45\x00  Sales Tax:           Rs. 42.86\n"
         "\x1B\x45\x01  Estimated Total:    Rs. 900.00\n"},
    };
    for (const auto& [isInclusive, estimate] : cases) {
        ReceiptPrintPayload check = guestCheck();
        check.subtotal = 1000;
        check.discount = 100;
        // Not zero on purpose: if the fee slipped into the estimate, the cash total would be 25
        // too high.
        check.posFee = 25;
        check.cashTaxRate = 16;
        check.cardTaxRate = 5;
        check.isTaxInclusive = isInclusive;
        EXPECT_TRUE(generateCustomerReceipt(check, false, false, narrow).contains(estimate)) << estimate;
    }
}

// The estimate needs tax to be enabled and a rate to work with. Either condition failing must
// remove the whole block, heading included, and not leave rows of zeros.
TEST_F(ReceiptEncoder, GuestCheckWithoutTaxOrRatesHasNoEstimate)
{
    ReceiptPrintPayload untaxed = guestCheck();
    untaxed.isTaxEnabled = false;
    ReceiptPrintPayload noRates = guestCheck();
    noRates.cashTaxRate = 0;
    noRates.cardTaxRate = 0;
    for (const ReceiptPrintPayload& check : {untaxed, noRates}) {
        const QByteArray bytes = generateCustomerReceipt(check, true, false, narrow);
        EXPECT_FALSE(bytes.contains("ESTIMATE"));
        // A bill that is not paid yet has no payment section, and dropping the estimate must not
        // bring one in.
        EXPECT_FALSE(bytes.contains("Payment Mode:"));
    }
}

// The smallest docket: without a table the TBL part is missing from the type line, and without
// items the two rules around the list stand directly under each other.
TEST_F(ReceiptEncoder, KitchenDocketWithoutTableOrLinesKeepsItsFrame)
{
    // The round number is not set, so the expected "Round: #1" also fixes its default.
    KitchenDocketPayload docket;
    docket.stationName = QStringLiteral("Base Kitchen");
    docket.orderNumber = QStringLiteral("#1043");
    docket.orderType = QStringLiteral("pickup");
    // Five minutes past midnight, to check that hour 0 prints as 12 AM on the twelve-hour clock.
    docket.printTime = march(5, 0, 5, 1);
    const QByteArray expected = test::stream({
        test::hex("1B 40 18 1C 2E 1B 4D 00 1B 20 00 1D 4C 00 00 1D 57 40 02 1B 32 1B 61 01 1B 45 01"),
        test::line("*** KITCHEN TICKET ***"),
        test::line("STATION: BASE KITCHEN"),
        test::hex("1B 45 00"),
        test::line("================================================================"),
        test::hex("1B 61 00 1B 45 01"),
        test::line("ORDER: #1043"),
        test::line("TYPE: PICKUP"),
        test::hex("1B 45 00"),
        test::line("Time: 12:05:01 AM                                      Round: #1"),
        test::line("================================================================"),
        test::line("================================================================"),
        test::hex("1B 61 01"),
        test::line("Kestro POS Kitchen Spooler"),
        test::hex("1B 64 05 1D 56 01"),
    });
    EXPECT_TRUE(test::sameStream(generateKitchenDocket(docket, wide), expected));
}

// Full-width forms from U+FF01 to U+FF5E shift down to ASCII, so U+FF21 becomes 41, and U+FF5F
// just past that range becomes a question mark. Latin-1 letters such as U+00E9 keep their value as
// one byte. An emoji is two UTF-16 units and gives two question marks. Control characters are
// dropped except for the line feed, so text in a name cannot start a printer command: the escape
// before "@" disappears and the "@" stays.
TEST(LineBuilders, TextBecomesOneBytePerUnitWithPunctuationFolded)
{
    struct Case {
        // A view, not a pointer, because the last case contains a NUL; its sv suffix keeps the
        // length that a plain literal would lose at that character.
        std::u16string_view text;
        const char* bytes;
    };
    const Case cases[] = {
        {u"\uFF21\uFF22", "41 42"},
        {u"\u201CTea\u201D\u2026", "22 54 65 61 22 2E 2E 2E"},
        {u"\u2018a\u2019 \u2013 \u2014 \u2022", "27 61 27 20 2D 20 2D 20 2D"},
        {u"\u3000\u3001\u3002\u300C\u300E\u3010x\u300D\u300F\u3011", "20 2C 2E 5B 5B 5B 78 5D 5D 5D"},
        {u"\uFF01\uFF5E\uFF5F", "21 7E 3F"},
        {u"caf\u00E9 \u00FF", "63 61 66 E9 20 FF"},
        {u"\u20AC", "3F"},
        {u"\U0001F600", "3F 3F"},
        {u"a\u001B@b\tc\r\nd\u007F\u0000e"sv, "61 40 62 63 0A 64 65"},
    };
    for (const Case& c : cases) {
        // The length is passed explicitly for the same NUL; without it the text would end before
        // the final "e".
        const QString text = QString::fromUtf16(c.text.data(), static_cast<qsizetype>(c.text.size()));
        // Hex makes control bytes visible in a failure message; toHex writes small letters, hence
        // the conversion to match the table.
        EXPECT_EQ(safeEncode(text).toHex(' ').toUpper(), QByteArray(c.bytes)) << text.toStdString();
    }
}

// The value has priority. "Total:" and "Rs. 5" need 6 + 5 = 11 columns of 10, so the label loses
// its colon. A value of 9 leaves one letter of the label, a value of 10 leaves none, and one of 11
// is cut itself. When label and value are shorter, blanks fill the gap: 4 + 2 leaves four of them.
TEST(LineBuilders, TwoColumnRowsFillTheLineOrGiveWayToTheValue)
{
    struct Case {
        const char16_t* label;
        const char16_t* value;
        const char* line;
    };
    // W = 10 here.
    const Case cases[] = {
        {u"Total:", u"Rs. 5", "TotalRs. 5"},
        {u"Cash", u"12", "Cash    12"},
        {u"Label", u"123456789", "L123456789"},
        {u"Label", u"1234567890", "1234567890"},
        {u"Label", u"12345678901", "1234567890"},
        {u"", u"", "          "},
        // Lengths count before folding: the ellipsis widens the line by two.
        {u"Tea", u"Hot\u2026", "Tea   Hot..."},
        // Control units take no room.
        {u"C\u001Bash", u"1\t2", "Cash    12"},
        {u"Name", u"\u001B\u001B\u001B\u001B\u001B\u001B\u001B\u001B\u001B\u001Bx", "Name     x"},
    };
    for (const Case& c : cases) {
        QByteArray bytes;
        // Appends to the buffer instead of returning a row, so a fresh one is used for each case.
        appendTwoColRow(bytes, QString::fromUtf16(c.label), QString::fromUtf16(c.value), 10);
        // The newline is added outside the width, so a full row holds ten columns plus the line
        // end.
        EXPECT_EQ(bytes, QByteArray(c.line) + '\n') << c.line;
    }
}

// Fixes the shared opening sequence on its own, so a change to it shows up here and not just as a
// mismatch in the long streams above.
TEST(LineBuilders, InitialisationLinesAndRules)
{
    QByteArray narrowInit;
    // True selects narrow paper. The two sequences differ just in the print width, 80 01 against
    // 40 02.
    appendHardwareInit(narrowInit, true);
    EXPECT_EQ(narrowInit, test::hex("1B 40 18 1C 2E 1B 4D 00 1B 20 00 1D 4C 00 00 1D 57 80 01 1B 32").bytes);
    QByteArray wideInit;
    appendHardwareInit(wideInit, false);
    EXPECT_EQ(wideInit, test::hex("1B 40 18 1C 2E 1B 4D 00 1B 20 00 1D 4C 00 00 1D 57 40 02 1B 32").bytes);

    QByteArray bytes;
    appendLine(bytes);
    // A null string must act like the call without text: a bare line feed, so an absent field can
    // be passed on without a check.
    appendLine(bytes, QString());
    appendRule(bytes, 5, u'.');
    EXPECT_EQ(bytes, QByteArray("\n\n.....\n"));
}
