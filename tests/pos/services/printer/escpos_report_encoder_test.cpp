/*
 * Pins down the bytes that the report encoders produce for a receipt printer: day-end and
 * mid-shift reports, khata settlements and statements, and cash drop vouchers. The tests build
 * their models by hand or from JSON, encode them with a fixed time and a chosen paper width, and
 * check the outcome in one of two ways. Some compare a whole stream of control codes and text
 * lines, which fixes layout, order and formatting; others look for selected lines, which covers
 * fallbacks, rounding and rows that come and go. The expected texts are padded by hand to the
 * paper's column count, so a changed label, amount or space shows up as a mismatch.
 */
#include "pos/services/printer/encoders/escpos_report_encoder.h"

#include "core/models/cash_drop_result.h"
#include "core/models/customer_khata_ledger_entry.h"
#include "core/models/customer_model.h"
#include "core/models/khata_settle_result.h"
#include "core/models/x_report_data.h"
#include "core/models/z_report_data.h"
#include "escpos_stream.h"
#include "print_fixture.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <limits>

using namespace EscPosReportEncoder;

namespace {

// Label and value rows fill 64 columns at this width. The stream header sets the print area with
// the ESC/POS command 1D 57, low byte first, so 40 02 is 0x0240, or 576 dots.
const PrinterPaperWidth wideSlip = PrinterPaperWidth::mm80;
// Rows fill 32 columns here, and 80 01 in the header is 0x0180, or 384 dots. Some labels have a
// shorter form at this width, such as "Voids:" for "Voided Orders:".
const PrinterPaperWidth narrowSlip = PrinterPaperWidth::mm58;
// The store name is in mixed case on purpose of the check: it prints as "KARAHI CORNER", while the
// branch prints as given.
const StoreNames karahiCorner{QStringLiteral("Karahi Corner"), QStringLiteral("Gulberg")};

// Takes the lines by value and moves them into the section, so a caller can pass a braced list of
// title, value and emphasis flag directly.
ReportSection section(const QString& title, QList<ReportSectionLine> lines)
{
    return {title, std::move(lines)};
}

// Supplies a fixed clock and ready-made models. The model helpers return a new object on each
// call, so a test can change one field without affecting another test.
class ReportEncoder : public test::PrintFixture {
protected:
    // 5 March 2024, 14:05:09, passed to the encoders as the print time so that the output is
    // repeatable. Receipts show it with seconds as "14:05:09"; the reports show "02:05 PM".
    QDateTime now() const { return march(5, 14, 5, 9); }

    // A closed shift whose amounts agree with each other, so the printed rows can be checked by
    // hand. Total Sales has no field set here: it prints as 42,350.50 + 18,200 + 1,500 =
    // 62,050.50, that is cash, digital and khata sales together.
    static ZReportData dayEnd()
    {
        ZReportData report;
        report.shiftId = 41;
        report.cashierName = QStringLiteral("Bilal Ahmed");
        report.businessDate = QStringLiteral("2024-03-05");
        // This time carries a UTC mark and prints five hours later, as 09:00 AM. The closing time
        // below has no zone and a space instead of the T; it is taken as local time and prints
        // unshifted, as 11:10 PM.
        report.openedAt = QStringLiteral("2024-03-05T04:00:00Z");
        report.closedAt = QStringLiteral("2024-03-05 23:10:00");
        report.closedByName = QStringLiteral("Sana Raza");
        report.openingFloat = 5000;
        report.cashSales = 42350.5;
        report.digitalSales = 18200;
        report.khataSales = 1500;
        report.tabSettlementsCash = 800;
        report.paidIn = 1000;
        report.paidOut = 2500;
        // Opening float plus cash sales, cash tab settlements and paid in, less paid out: 5,000 +
        // 42,350.50 + 800 + 1,000 - 2,500 = 46,650.50. Digital and khata sales stay out because
        // they put no cash in the drawer.
        report.expectedCash = 46650.5;
        report.actualCash = 46600;
        // Counted less expected: 46,600 - 46,650.50. A negative value means the drawer is short,
        // and the sign prints before the currency, as "-Rs. 50.50 (SHORT)".
        report.cashVariance = -50.5;
        report.totalOrders = 58;
        report.voidOrdersCount = 2;
        report.voidOrdersAmount = 1200;
        report.refundOrdersCount = 1;
        report.refundOrdersAmount = 850;
        report.discountOrdersCount = 5;
        report.discountOrdersAmount = 1750;
        // The report's own names are not printed on the day-end report.
        report.storeName = QStringLiteral("Back Office Name");
        report.branchName = QStringLiteral("Back Office Branch");
        // Of these three sections the expected stream holds just "Top Items", under an upper-case
        // title. The hourly breakdown and the lower-case shift summary are there to show that they
        // are left out. The true flag on the first item makes its row bold.
        report.reportSections = QList<ReportSection>{
            section(QStringLiteral("Sales Breakdown by Hour"), {{QStringLiteral("12:00"), QStringLiteral("9"), false}}),
            section(QStringLiteral("Top Items"),
                    {{QStringLiteral("Chicken Karahi"), QStringLiteral("24"), true},
                     {QStringLiteral("Garlic Naan"), QStringLiteral("96"), false}}),
            section(QStringLiteral("till shift summary"), {{QStringLiteral("Orders"), QStringLiteral("58"), false}}),
        };
        return report;
    }

    // Sets the balance left after a payment of 2,000. The debt before the payment is not set, so
    // the receipt has to derive it: with a new balance of 1,250 it prints 3,250.
    static KhataSettleResult settlement(double newBalance)
    {
        KhataSettleResult result;
        result.transactionId = 77;
        result.amountCollected = 2000;
        result.baseSettled = 2000;
        result.newBalance = newBalance;
        return result;
    }

    // An empty telephone is allowed; tests that do not look at the phone row pass {}.
    static CustomerModel customer(const QString& name, const QString& telephone)
    {
        CustomerModel model;
        model.name = name;
        model.telephone = telephone;
        return model;
    }
};

} // namespace

// Checks the full day-end layout on wide paper: header, shift details, cash reconciliation,
// variance, tenders, order counts, the report's own section, then the signature lines.
TEST_F(ReportEncoder, ZReportPrintsItsOwnSectionsAfterTheBuiltInBlocks)
{
    // The codes are part of the comparison, even where they change nothing on paper. After "TOP
    // ITEMS", bold is switched off (1B 45 00) and at once on again (1B 45 01) for the emphasised
    // first row; merging the two would fail the test. In the same way 1B 61 00 sets left alignment
    // again before the signatures.
    const QByteArray expected = test::stream({
        test::hex("1B 40 18 1C 2E 1B 4D 00 1B 20 00 1D 4C 00 00 1D 57 40 02 1B 32 1B 61 01 1B 45 01"),
        test::line("KARAHI CORNER"),
        test::hex("1B 45 00"),
        test::line("Gulberg"),
        test::line("Counter 1"),
        test::line("================================================================"),
        test::hex("1B 45 01"),
        test::line("Z-REPORT (DAY END)"),
        test::line("TILL CLOSED & FINALIZED"),
        test::hex("1B 45 00"),
        test::line("----------------------------------------------------------------"),
        test::hex("1B 61 00"),
        test::line("Shift Number:                                                #41"),
        test::line("Business Date:                                        2024-03-05"),
        test::line("Opened At:                                   05/03/2024 09:00 AM"),
        test::line("Closed At:                                   05/03/2024 11:10 PM"),
        test::line("Cashier:                                             Bilal Ahmed"),
        test::line("Closed By:                                             Sana Raza"),
        test::line("----------------------------------------------------------------"),
        test::hex("1B 45 01"),
        test::line("CASH RECONCILIATION:"),
        test::hex("1B 45 00"),
        test::line("Starting Float:                                     Rs. 5,000.00"),
        test::line("Total Sales:                                       Rs. 62,050.50"),
        test::line("Paid In:                                            Rs. 1,000.00"),
        test::line("Paid Out:                                           Rs. 2,500.00"),
        test::line("Expected Cash in Till:                             Rs. 46,650.50"),
        test::line("Actual Counted Cash:                               Rs. 46,600.00"),
        test::line("================================================================"),
        test::hex("1B 45 01"),
        test::line("VARIANCE:                                     -Rs. 50.50 (SHORT)"),
        test::hex("1B 45 00"),
        test::line("----------------------------------------------------------------"),
        test::hex("1B 45 01"),
        test::line("TENDER BREAKDOWN:"),
        test::hex("1B 45 00"),
        test::line("Cash Orders:                                       Rs. 42,350.50"),
        test::line("Digital / Card:                                    Rs. 18,200.00"),
        test::line("House Credit (Khata):                               Rs. 1,500.00"),
        test::line("Tab Settlements (Cash +):                             Rs. 800.00"),
        test::line("----------------------------------------------------------------"),
        test::hex("1B 45 01"),
        test::line("ORDER & AUDIT BREAKDOWN:"),
        test::hex("1B 45 00"),
        test::line("Total Orders Placed:                                          58"),
        test::line("Voided Orders:                                  2 (Rs. 1,200.00)"),
        test::line("Refunded Orders:                                  1 (Rs. 850.00)"),
        test::line("Discounted Orders:                              5 (Rs. 1,750.00)"),
        test::line("----------------------------------------------------------------"),
        test::hex("1B 45 01"),
        test::line("TOP ITEMS"),
        test::hex("1B 45 00 1B 45 01"),
        test::line("Chicken Karahi                                                24"),
        test::hex("1B 45 00"),
        test::line("Garlic Naan                                                   96"),
        test::line("----------------------------------------------------------------"),
        test::hex("1B 61 00"),
        test::line(""),
        test::line("Cashier Signature: _______________________"),
        test::line(""),
        test::line("Manager Signature: _______________________"),
        test::line(""),
        test::hex("1B 61 01"),
        test::line("Shift finalized - Register locked"),
        test::hex("1B 64 05 1D 56 01"),
    });

    // The names passed here differ from the back office names inside the report, so the header
    // shows which of the two the encoder uses.
    EXPECT_TRUE(test::sameStream(encodeZReport(dayEnd(), karahiCorner, QStringLiteral("Counter 1"), wideSlip, now()),
                                 expected));
}

// A shift whose drawer gave back more for earlier shifts' orders than it took
// in, as the back end sends it: the cash back prints as a row of its own, so
// the rows add up to the expected cash (3,000 + 406 - 2,726 = 680).
TEST_F(ReportEncoder, MidShiftReportShowsCashBackForOtherShiftsAfterThePaidOutRow)
{
    // Fields missing from the JSON, such as digital sales, paid in and voids, are expected to
    // print as zero rows. The business date differs from the fixed clock's date, so the stream
    // shows that this row comes from the report and the audit time from the clock.
    const XReportData report = XReportData::fromJson(Json::parse(
        R"({"shift_id":44,"cashier_name":"Bilal Ahmed","audited_by_name":"Sana Raza","business_date":"2025-03-09",)"
        R"("opening_float":3000.0,"cash_sales":406.0,"other_shifts_cash_back":2726.0,"expected_cash":680.0,)"
        R"("total_orders":1})"));
    // Label and value rows are fitted to 32 columns, but the closing sentence "Register remains
    // active - Till not finalized." is longer and is still expected as one line, without a break
    // added by the encoder.
    const QByteArray expected = test::stream({
        test::hex("1B 40 18 1C 2E 1B 4D 00 1B 20 00 1D 4C 00 00 1D 57 80 01 1B 32 1B 61 01 1B 45 01"),
        test::line("KARAHI CORNER"),
        test::hex("1B 45 00"),
        test::line("Gulberg"),
        test::line("Counter 1"),
        test::line("================================"),
        test::hex("1B 45 01"),
        test::line("X-REPORT (MID-SHIFT)"),
        test::line("NON-CLOSING DRAWER AUDIT"),
        test::hex("1B 45 00"),
        test::line("--------------------------------"),
        test::hex("1B 61 00"),
        test::line("Shift Number:                #44"),
        test::line("Business Date:        2025-03-09"),
        test::line("Audit Time:  05/03/2024 02:05 PM"),
        test::line("Cashier:             Bilal Ahmed"),
        test::line("Audited By:            Sana Raza"),
        test::line("--------------------------------"),
        test::hex("1B 45 01"),
        test::line("DRAWER CASH RECONCILIATION:"),
        test::hex("1B 45 00"),
        test::line("Starting Float:     Rs. 3,000.00"),
        test::line("Cash Sales (+):       Rs. 406.00"),
        test::line("Digital / Card Sales:   Rs. 0.00"),
        test::line("Paid In Deposits (+):   Rs. 0.00"),
        test::line("Paid Out Expenses (-):  Rs. 0.00"),
        test::line("Cash Back (-):      Rs. 2,726.00"),
        test::line("================================"),
        test::hex("1B 45 01"),
        test::line("EXPECTED CASH:        Rs. 680.00"),
        test::hex("1B 45 00"),
        test::line("--------------------------------"),
        test::hex("1B 45 01"),
        test::line("ORDER & AUDIT BREAKDOWN:"),
        test::hex("1B 45 00"),
        test::line("Total Orders:                  1"),
        test::line("Voids:              0 (Rs. 0.00)"),
        test::line("Refunds:            0 (Rs. 0.00)"),
        test::line("Discounts:          0 (Rs. 0.00)"),
        test::line("--------------------------------"),
        test::hex("1B 61 01"),
        test::line("Interim mid-shift audit."),
        test::line("Register remains active - Till not finalized."),
        test::hex("1B 64 05 1D 56 01"),
    });

    EXPECT_TRUE(test::sameStream(encodeXReport(report, karahiCorner, QStringLiteral("Counter 1"), narrowSlip, now()),
                                 expected));
}

// Both reports on both widths: the cash back is one row right after the
// paid-out row, and everything else is byte for byte what a report without
// any prints.
TEST_F(ReportEncoder, CashBackForOtherShiftsIsOneRowAfterThePaidOutRowOnlyWhenThereWasAny)
{
    // One combination of report and paper. The paid-out line serves as the anchor after which the
    // cash back line must appear; both are written without their line feed.
    struct CashBackCase {
        const char* name;
        bool isDayEnd;
        PrinterPaperWidth paperWidth;
        const char* paidOutLine;
        const char* cashBackLine;
    };
    // On narrow paper "Paid Out Expenses (-):" needs 22 columns and "Rs. 2,500.00" needs 12, which
    // makes 34. The label is cut to 20 so that the amount stays whole within 32. The cash back row
    // avoids this with a shorter label, "Cash Back (-):".
    const CashBackCase cases[] = {
        {"X on 80 mm", false, wideSlip, "Paid Out Expenses (-):                              Rs. 2,500.00",
         "Cash Back, Other Shifts (-):                          Rs. 116.40"},
        {"X on 58 mm", false, narrowSlip, "Paid Out Expenses (-Rs. 2,500.00", "Cash Back (-):        Rs. 116.40"},
        {"Z on 80 mm", true, wideSlip, "Paid Out:                                           Rs. 2,500.00",
         "Cash Back, Other Shifts (-):                          Rs. 116.40"},
        {"Z on 58 mm", true, narrowSlip, "Paid Out:           Rs. 2,500.00", "Cash Back (-):        Rs. 116.40"},
    };
    for (const CashBackCase& printed : cases) {
        // Encodes the same shift with a given cash back and changes nothing else, so two results
        // can differ just by what that amount causes. Expected cash stays at 46,650.50 in the
        // model, and the encoder must print that figure rather than work it out again.
        const auto encode = [&](double cashBack) {
            ZReportData report = dayEnd();
            report.otherShiftsCashBack = cashBack;
            const std::optional<QString> terminal = QStringLiteral("Counter 1");
            // The mid-shift report is built from the same day-end data through ShiftReportData,
            // with the auditor's name added, so both reports start from equal figures.
            return printed.isDayEnd ? encodeZReport(report, karahiCorner, terminal, printed.paperWidth, now())
                                    : encodeXReport(XReportData{ShiftReportData(report), QStringLiteral("Sana Raza")},
                                                    karahiCorner, terminal, printed.paperWidth, now());
        };
        const QByteArray without = encode(0);
        // The line feed belongs to the anchor, so the insertion point falls at the start of the
        // next line.
        const QByteArray paidOut = QByteArray(printed.paidOutLine) + '\n';
        // The anchor has to occur exactly once, or the insertion below could land in the wrong
        // place. This is an ASSERT because the rest of the case, and of the test, has no meaning
        // without it.
        ASSERT_EQ(without.count(paidOut), 1) << printed.name;
        QByteArray expected = without;
        // The position is looked up in the unchanged stream; it fits the copy because the two are
        // still equal at this point.
        expected.insert(without.indexOf(paidOut) + paidOut.size(), QByteArray(printed.cashBackLine) + '\n');

        EXPECT_TRUE(test::sameStream(encode(116.4), expected)) << printed.name;
        // Guards the baseline itself: if a zero amount also printed a row, the comparison above
        // would start from a wrong stream.
        EXPECT_FALSE(without.contains("Cash Back")) << printed.name;
    }
}

// A settlement encoded with the flag set to true must end with the drawer pulse, 1B 70, placed
// after the thank-you line and before the paper feed (1B 64) and the cut (1D 56).
TEST_F(ReportEncoder, CashSettlementPulsesTheDrawerAfterItsLastLine)
{
    // Previous Debt is the new balance plus the amount settled: 1,250 + 2,000 = 3,250. Debt
    // Cleared and TOTAL COLLECTED agree because the fixture gives both amounts as 2,000. The
    // signature line is longer than 32 columns and is still sent as one line.
    const QByteArray expected = test::stream({
        test::hex("1B 40 18 1C 2E 1B 4D 00 1B 20 00 1D 4C 00 00 1D 57 80 01 1B 32 1B 61 01 1B 45 01"),
        test::line("KARAHI CORNER"),
        test::hex("1B 45 00"),
        test::line("Gulberg"),
        test::line("================================"),
        test::hex("1B 45 01"),
        test::line("KHATA SETTLEMENT"),
        test::line("CUSTOMER HOUSE ACCOUNT RECEIPT"),
        test::hex("1B 45 00"),
        test::line("--------------------------------"),
        test::hex("1B 61 00"),
        test::line("Transaction #:               #77"),
        test::line("Date & Time: 05/03/2024 14:05:09"),
        test::line("Cashier:             Bilal Ahmed"),
        test::line("Customer:           Ayesha Malik"),
        test::line("Phone:               03214567890"),
        test::line("--------------------------------"),
        test::line("Previous Debt:      Rs. 3,250.00"),
        test::line("Debt Cleared:       Rs. 2,000.00"),
        test::line("================================"),
        test::hex("1B 45 01"),
        test::line("TOTAL COLLECTED:    Rs. 2,000.00"),
        test::hex("1B 45 00"),
        test::line("--------------------------------"),
        test::hex("1B 45 01"),
        test::line("REMAINING DEBT:     Rs. 1,250.00"),
        test::hex("1B 45 00"),
        test::line("--------------------------------"),
        test::line(""),
        test::line("Customer Signature: _____________________"),
        test::line(""),
        test::hex("1B 61 01"),
        test::line("Thank you for your payment!"),
        test::hex("1B 70 00 19 FA 1B 64 05 1D 56 01"),
    });

    const QByteArray bytes =
        encodeKhataSettlement(settlement(1250), customer(QStringLiteral("Ayesha Malik"), QStringLiteral("03214567890")),
                              QStringLiteral("Bilal Ahmed"), true, karahiCorner, narrowSlip, now());
    EXPECT_TRUE(test::sameStream(bytes, expected));
}

// Covers the three entry types, a note that prints and notes that do not, and a logo placed ahead
// of the header.
TEST_F(ReportEncoder, StatementListsEntriesWithTheirSignsAndNotes)
{
    // Amounts are stored as positive numbers; the sign on paper follows from the type. A charge
    // adds to the debt and prints "+", while a settlement and a refund credit print "-".
    CustomerKhataLedgerEntry charge;
    charge.type = QStringLiteral("charge");
    charge.amount = 1500;
    charge.notes = QStringLiteral("Dinner for 4");
    charge.createdAt = march(1, 20, 30);
    CustomerKhataLedgerEntry payment;
    payment.type = QStringLiteral("settlement");
    payment.amount = 500;
    // A null note must not leave an empty "Note:" line. The refund below covers the case where the
    // field is not touched at all.
    payment.notes = QString();
    payment.createdAt = march(3, 10, 0);
    CustomerKhataLedgerEntry refund;
    refund.type = QStringLiteral("refund_credit");
    refund.amount = 250;
    // A quarter past midnight checks the date column: it must print 04/03/24, whereas the same
    // moment in UTC would still fall on 3 March.
    refund.createdAt = march(4, 0, 15);
    // A small ready-encoded image that ends by switching back to left alignment (1B 61 00) and
    // feeding a line.
    const QByteArray logo = test::hex("1B 61 01 1D 76 30 00 01 00 02 00 80 01 1B 61 00 0A").bytes;

    // The logo bytes go in unchanged between the printer reset and the store name. Since they end
    // left-aligned, 1B 61 01 has to follow them to centre the header again. Available Credit is
    // the limit less the balance: 5,000 - 1,250 = 3,750.
    const QByteArray expected = test::stream({
        test::hex("1B 40 18 1C 2E 1B 4D 00 1B 20 00 1D 4C 00 00 1D 57 40 02 1B 32 1B 61 01 1D 76 30 00 01 00 02 00 80 "
                  "01 1B 61 00 0A 1B 61 01 1B 45 01"),
        test::line("KARAHI CORNER"),
        test::hex("1B 45 00"),
        test::line("Gulberg"),
        test::line("================================================================"),
        test::hex("1B 45 01"),
        test::line("*** KHATA ACCOUNT STATEMENT ***"),
        test::hex("1B 45 00"),
        test::line("----------------------------------------------------------------"),
        test::hex("1B 61 00"),
        test::line("Date & Time:                                 05/03/2024 14:05:09"),
        test::line("Branch:                                                  Gulberg"),
        test::line("Customer:                                          Imran Qureshi"),
        test::line("Phone:                                               03001234567"),
        test::line("Cashier:                                             Bilal Ahmed"),
        test::line("----------------------------------------------------------------"),
        test::line("Credit Limit:                                       Rs. 5,000.00"),
        test::line("Available Credit:                                   Rs. 3,750.00"),
        test::line("================================================================"),
        test::hex("1B 45 01"),
        test::line("CURRENT BALANCE:                                    Rs. 1,250.00"),
        test::hex("1B 45 00"),
        test::line("================================================================"),
        test::hex("1B 45 01"),
        test::line("RECENT TRANSACTIONS:"),
        test::hex("1B 45 00"),
        test::line("----------------------------------------------------------------"),
        test::line("01/03/24  CHARGE                                  + Rs. 1,500.00"),
        test::line("   Note: Dinner for 4"),
        test::line("03/03/24  SETTLEMENT                                - Rs. 500.00"),
        test::line("04/03/24  REFUND_CREDIT                             - Rs. 250.00"),
        test::line("----------------------------------------------------------------"),
        test::hex("1B 61 01"),
        test::line("Thank you for your business!"),
        test::line("Powered by KESTRO POS"),
        test::hex("1B 64 05 1D 56 01"),
    });

    // The credit limit comes before the balance in the arguments, and both are plain numbers, so
    // swapping them would still compile.
    const QByteArray bytes =
        encodeKhataStatement(customer(QStringLiteral("Imran Qureshi"), QStringLiteral("03001234567")),
                             {charge, payment, refund}, 5000, 1250, QStringLiteral("Karahi Corner"),
                             QStringLiteral("Gulberg"), QStringLiteral("Bilal Ahmed"), true, logo, wideSlip, now());
    EXPECT_TRUE(test::sameStream(bytes, expected));
}

// Checks the full voucher for money taken out of the till. The type "paid_out" selects both the "[
// PAID OUT: EXPENSE ]" heading and the "EXPENSE:" label on the amount.
TEST_F(ReportEncoder, CashDropVoucherOfAnExpense)
{
    // The reason goes on a line of its own, indented by two spaces, instead of sharing a row with
    // its label. The stream holds no drawer pulse: feed and cut follow the last text line
    // directly.
    const QByteArray expected = test::stream({
        test::hex("1B 40 18 1C 2E 1B 4D 00 1B 20 00 1D 4C 00 00 1D 57 80 01 1B 32 1B 61 01 1B 45 01"),
        test::line("KARAHI CORNER"),
        test::hex("1B 45 00"),
        test::line("Gulberg"),
        test::line("================================"),
        test::hex("1B 45 01"),
        test::line("CASH DROP VOUCHER"),
        test::line("[ PAID OUT: EXPENSE ]"),
        test::hex("1B 45 00"),
        test::line("--------------------------------"),
        test::hex("1B 61 00"),
        test::line("Voucher ID:                   #9"),
        test::line("Date & Time: 05/03/2024 14:05:09"),
        test::line("Cashier:             Bilal Ahmed"),
        test::line("--------------------------------"),
        test::hex("1B 45 01"),
        test::line("EXPENSE:            Rs. 1,500.00"),
        test::hex("1B 45 00"),
        test::line("--------------------------------"),
        test::hex("1B 61 00"),
        test::line("Reason Notes:"),
        test::line("  Gas cylinder refill"),
        test::line("New Expected Till:  Rs. 8,500.00"),
        test::line("--------------------------------"),
        test::line(""),
        test::line("Authorized By: __________________________"),
        test::line(""),
        test::hex("1B 61 01"),
        test::line("Retain this voucher for daily till audit."),
        test::hex("1B 64 05 1D 56 01"),
    });

    CashDropResult result;
    result.cashDropId = 9;
    // The till figure printed on the voucher is taken from this result, while the dropped amount
    // of 1,500 is passed separately to the encoder.
    result.newExpectedCash = 8500;
    const QByteArray bytes =
        encodeCashDropVoucher(result, QStringLiteral("Bilal Ahmed"), 1500, QStringLiteral("paid_out"),
                              QStringLiteral("Gas cylinder refill"), karahiCorner, narrowSlip, now());
    EXPECT_TRUE(test::sameStream(bytes, expected));
}

// Money is compared after rounding to the cent: floating-point residue is
// no variance and no debt, while a cent is.
TEST_F(ReportEncoder, VarianceAndRemainingDebtCompareRoundedAmounts)
{
    struct Case {
        double amount;
        const char* line;
    };
    // Values that round to zero print EXACT, including -0.004 and the tiny remainders of sums such
    // as 0.1 + 0.2 - 0.3. Half a cent rounds away from zero on both sides: 0.005 gives +0.01 and
    // -0.005 gives -0.01. The over or short label must therefore follow the rounded amount, not
    // the raw one.
    const Case variances[] = {
        {0, "VARIANCE:                                        EXACT (Rs 0.00)"},
        {1e-9, "VARIANCE:                                        EXACT (Rs 0.00)"},
        {-0.004, "VARIANCE:                                        EXACT (Rs 0.00)"},
        {0.1 + 0.2 - 0.3, "VARIANCE:                                        EXACT (Rs 0.00)"},
        {46600.3 - 46600.1 - 0.2, "VARIANCE:                                        EXACT (Rs 0.00)"},
        {0.005, "VARIANCE:                                       +Rs. 0.01 (OVER)"},
        {-0.005, "VARIANCE:                                      -Rs. 0.01 (SHORT)"},
        {150, "VARIANCE:                                     +Rs. 150.00 (OVER)"},
        {-150, "VARIANCE:                                    -Rs. 150.00 (SHORT)"},
    };
    for (const Case& v : variances) {
        ZReportData report = dayEnd();
        // Just the variance changes; counted and expected cash keep their values. The line must
        // therefore follow this field and not a new subtraction of the two.
        report.cashVariance = v.amount;
        // The added line feed ties the match to the end of the row, so text printed after the
        // amount would make it fail.
        EXPECT_TRUE(
            encodeZReport(report, karahiCorner, std::nullopt, wideSlip, now()).contains(QByteArray(v.line) + '\n'))
            << v.amount << " should print " << v.line;
    }

    // The same rounding applies to the debt, but a negative balance such as -25 also counts as
    // paid in full and does not print as an amount. From half a cent upwards a debt remains: 0.005
    // prints as Rs. 0.01.
    const Case balances[] = {
        {0, "REMAINING DEBT:                           PAID IN FULL (Rs 0.00)"},
        {1e-10, "REMAINING DEBT:                           PAID IN FULL (Rs 0.00)"},
        {3000.1 - 3000 - 0.1, "REMAINING DEBT:                           PAID IN FULL (Rs 0.00)"},
        {0.004, "REMAINING DEBT:                           PAID IN FULL (Rs 0.00)"},
        {-25, "REMAINING DEBT:                           PAID IN FULL (Rs 0.00)"},
        {0.005, "REMAINING DEBT:                                         Rs. 0.01"},
        {1250, "REMAINING DEBT:                                     Rs. 1,250.00"},
    };
    for (const Case& b : balances) {
        const QByteArray bytes =
            encodeKhataSettlement(settlement(b.amount), customer(QStringLiteral("Ayesha Malik"), {}), std::nullopt,
                                  false, karahiCorner, wideSlip, now());
        EXPECT_TRUE(bytes.contains(QByteArray(b.line) + '\n')) << b.amount << " should print " << b.line;
    }
}

// Calls the date formatter directly, without encoding a report, to cover input that is zoned,
// unzoned, padded, invalid, blank or absent.
TEST_F(ReportEncoder, DateTextsPrintInLocalTime)
{
    struct Case {
        std::optional<QString> text;
        const char* printed;
    };
    // Zoned times are converted: 10:30 at +03:00 is 07:30 UTC and prints as 12:30 PM local. Text
    // that is no date is returned trimmed, and so is 30 February, rather than rolling over into
    // March. Blank and absent text both fall back to the time passed in.
    const Case cases[] = {
        {QStringLiteral("2024-03-05T04:00:00Z"), "05/03/2024 09:00 AM"},
        {QStringLiteral("2024-03-05T10:30:00+03:00"), "05/03/2024 12:30 PM"},
        {QStringLiteral(" 2024-03-05 23:10:00 "), "05/03/2024 11:10 PM"},
        {QStringLiteral("2024-03-05T00:00:00"), "05/03/2024 12:00 AM"},
        {QStringLiteral("  closed by manager "), "closed by manager"},
        {QStringLiteral("2024-02-30T10:00:00"), "2024-02-30T10:00:00"},
        {QStringLiteral("   "), "05/03/2024 02:05 PM"},
        {std::nullopt, "05/03/2024 02:05 PM"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatDateTimeStr(c.text, now()), QLatin1String(c.printed))
            << c.text.value_or(QStringLiteral("<none>")).toStdString();
    }
}

// Names are looked up in order: those passed by the caller, then those in the report, then fixed
// texts. The terminal has a further step, where an id without a name prints as "Terminal #3".
TEST_F(ReportEncoder, MidShiftReportFallsBackToTheReportsOwnNamesAndShortLabels)
{
    XReportData report;
    report.shiftId = 41;
    report.terminalId = QStringLiteral("3");
    report.isOffline = true;
    report.voidOrdersCount = 2;
    report.voidOrdersAmount = 1200;
    // Empty store names and no terminal force the encoder back to what the report holds, which at
    // this point is just the terminal id.
    const QByteArray bare = encodeXReport(report, {}, std::nullopt, narrowSlip, now());
    EXPECT_TRUE(test::printsLines(bare, {"KESTRO POS", "Main Branch", "Terminal #3"}));
    // With no business date in the report, the date of the print time is used.
    EXPECT_TRUE(test::printsLines(bare, {"Business Date:        05/03/2024", "Audit Time:  05/03/2024 02:05 PM"}));
    // A missing cashier name prints as the word "Cashier". The ruler is expected right after the
    // offline status, so no "Audited By:" row appears when there is no auditor.
    EXPECT_TRUE(test::printsLines(
        bare,
        {"Cashier:                 Cashier", "Status:      OFFLINE LOCAL AUDIT", "--------------------------------"}));
    EXPECT_TRUE(test::printsLines(bare, {"Voids:          2 (Rs. 1,200.00)"}));
    EXPECT_TRUE(test::printsLines(bare, {"Interim mid-shift audit.", "Register remains active - Till not finalized."}));
    // An opening time that is not set drops its row, and so do khata sales of zero; other zero
    // amounts, such as paid in, keep theirs.
    EXPECT_FALSE(bare.contains("Opened At:"));
    EXPECT_FALSE(bare.contains("Khata Credit Sales:"));

    report.storeName = QStringLiteral("Karahi Corner");
    report.branchName = QStringLiteral("DHA");
    report.terminalName = QStringLiteral("Counter 2");
    // The same report now has its own names, and the wide paper brings back the long label "Voided
    // Orders:".
    const QByteArray named = encodeXReport(report, {}, std::nullopt, wideSlip, now());
    EXPECT_TRUE(test::printsLines(named, {"KARAHI CORNER", "DHA", "Counter 2"}));
    EXPECT_TRUE(test::printsLines(named, {"Voided Orders:                                  2 (Rs. 1,200.00)"}));
    // The names passed by the caller must win even though the report has its own by now.
    EXPECT_TRUE(test::printsLines(encodeXReport(report, karahiCorner, QStringLiteral("Counter 1"), wideSlip, now()),
                                  {"KARAHI CORNER", "Gulberg", "Counter 1"}));

    // An entirely empty day-end report has not even a terminal id, so the last fallback, "Register
    // 1", is reached.
    const QByteArray dayEndBare = encodeZReport(ZReportData{}, {}, std::nullopt, narrowSlip, now());
    EXPECT_TRUE(test::printsLines(dayEndBare, {"KESTRO POS", "Main Branch", "Register 1"}));
    // A closing time that is not set prints as the print time instead of dropping the row, unlike
    // the opening time on the mid-shift report.
    EXPECT_TRUE(test::printsLines(dayEndBare, {"Closed At:   05/03/2024 02:05 PM"}));
}

// Covers optional parts that are absent: no reason, store names or drawer pulse on the voucher,
// and no entries, branch or cashier on the statement.
TEST_F(ReportEncoder, DepositVoucherWithoutReasonAndStatementWithoutEntries)
{
    CashDropResult result;
    result.cashDropId = 10;
    const QByteArray deposit = encodeCashDropVoucher(result, QStringLiteral("Hina Tariq"), 500,
                                                     QStringLiteral("paid_in"), QString(), {}, narrowSlip, now());
    EXPECT_TRUE(test::printsLines(
        deposit,
        {"KESTRO POS", "================================", "CASH DROP VOUCHER", "[ PAID IN: FLOAT ADDITION ]"}));
    EXPECT_TRUE(test::printsLines(
        deposit,
        {"--------------------------------", "DEPOSIT:              Rs. 500.00", "--------------------------------"}));
    EXPECT_FALSE(deposit.contains("Reason Notes:"));
    // 1B 70 is the ESC/POS drawer pulse, which a deposit voucher must not send.
    EXPECT_FALSE(deposit.contains(test::hex("1B 70").bytes));

    const QByteArray statement =
        encodeKhataStatement(customer(QStringLiteral("Usman Ali"), {}), {}, 1000, 1500, QStringLiteral("Karahi Corner"),
                             QString(), QString(), true, std::nullopt, narrowSlip, now());
    // The balance of 1,500 exceeds the limit of 1,000, and the available credit stops at zero
    // instead of printing -500.
    EXPECT_TRUE(test::printsLines(statement, {"Credit Limit:       Rs. 1,000.00", "Available Credit:       Rs. 0.00"}));
    // With no entries the thank-you line follows the ruler under the balance, so the "RECENT
    // TRANSACTIONS:" heading is gone as well.
    EXPECT_TRUE(test::printsLines(statement,
                                  {"================================", "CURRENT BALANCE:    Rs. 1,500.00",
                                   "================================", "Thank you for your business!"}));
    // Null branch and cashier texts drop their rows rather than print a label with nothing beside
    // it.
    EXPECT_FALSE(statement.contains("Branch:"));
    EXPECT_FALSE(statement.contains("Cashier:"));
}
