/*
 * Encodes sample receipts and kitchen dockets with the register's own encoder and checks that the
 * reader turns the bytes back into printed lines and control events. The parameterised cases each
 * compare a run of lines and the order of events. Separate tests cover where events fall among the
 * lines, how one connection splits into jobs, and which bytes are refused. Because the bytes come
 * from the real encoder, a change to its layout shows up here as well as a change to the reader.
 */
#include "capture_printers/escpos_reader.h"

#include "core/utils/currency_formatter.h"
#include "pos/services/printer/encoders/escpos_receipt_encoder.h"
#include "pos/services/printer/models/kitchen_docket_payload.h"
#include "pos/services/printer/models/receipt_print_payload.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

using EscPosReader::ControlEvent;
using EscPosReader::PrintedJob;
using EscPosReader::PrinterEvent;

// What the register's network transport sends ahead of every job.
const QByteArray wakeUp("\x18\x1b\x40", 3);

ReceiptPrintPayload cashReceipt()
{
    // Must run before the receipt is encoded, since the expected lines carry this prefix, as in
    // "Rs. 1,450.00".
    CurrencyFormatter::configure(QStringLiteral("Rs. "));
    ReceiptPrintPayload receipt;
    receipt.storeName = QStringLiteral("Karahi Corner");
    receipt.orderNumber = QStringLiteral("1001");
    receipt.date = QDateTime(QDate(2024, 3, 5), QTime(13, 5));
    receipt.items = {{.name = QStringLiteral("Chicken Karahi"),
                      .quantity = 1,
                      .unitPrice = 1450,
                      .lineTotal = 1450,
                      .options = {QStringLiteral("Half"), QStringLiteral("Medium")},
                      .comment = std::nullopt,
                      .refundedQuantity = 0}};
    receipt.paymentMethod = QStringLiteral("CASH");
    // Amounts are in whole currency units: 550 is expected on paper as "Rs. 550.00".
    receipt.change = 550;
    return receipt;
}

// Applies the change to a fresh receipt before encoding it, so a case states only what differs and
// cannot affect another case.
QByteArray receiptBytes(const std::function<void(ReceiptPrintPayload&)>& change, bool openDrawer,
                        PrinterPaperWidth width = PrinterPaperWidth::mm80)
{
    ReceiptPrintPayload receipt = cashReceipt();
    change(receipt);
    return EscPosReceiptEncoder::generateCustomerReceipt(receipt, openDrawer, true, width);
}

// The expected lines show the station, order type and item name in capitals, while the comment
// keeps its case: "Roti" prints as "[ 2x ]  ROTI" above "    >> NOTE: extra crisp".
QByteArray docketBytes(qint64 round, const QString& itemName)
{
    KitchenDocketPayload docket;
    docket.stationName = QStringLiteral("Hot Kitchen");
    docket.orderNumber = QStringLiteral("1001");
    docket.orderType = QStringLiteral("dinein");
    docket.tableNumber = QStringLiteral("T4");
    docket.roundNumber = round;
    docket.printTime = QDateTime(QDate(2024, 3, 5), QTime(13, 5));
    docket.items = {{.name = itemName, .quantity = 2, .options = {}, .comment = QStringLiteral("extra crisp")}};
    return EscPosReceiptEncoder::generateKitchenDocket(docket, PrinterPaperWidth::mm80);
}

// Drops the line positions, so the cases compare only which events occur and in what order.
QList<PrinterEvent> kinds(const PrintedJob& job)
{
    QList<PrinterEvent> kinds;
    for (const ControlEvent& event : job.events) {
        kinds.append(event.event);
    }
    return kinds;
}

struct ReaderCase {
    const char* name;
    QByteArray bytes;
    QStringList printedRun; // lines printed one after another, each whole
    QList<PrinterEvent> events;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ReaderCase; without it a failure would print the raw bytes of the struct.
void PrintTo(const ReaderCase& readerCase, std::ostream* out)
{
    *out << readerCase.name;
}

class EscPosReaderCase : public ::testing::TestWithParam<ReaderCase> { };

TEST_P(EscPosReaderCase, ReadsTheRegistersBytesBackIntoItsLines)
{
    const PrintedJob job = EscPosReader::read(GetParam().bytes);

    const QStringList& run = GetParam().printedRun;
    // Finds the first line that equals the start of the run as a whole, so text that merely
    // contains it does not match.
    const qsizetype start = job.lines.indexOf(run.value(0));
    // Stops on -1, before a position that was not found is used for the comparison.
    ASSERT_GE(start, 0) << job.text().toStdString();
    // mid() returns fewer lines when the job ends early, which then also fails the comparison.
    EXPECT_EQ(job.lines.mid(start, run.size()), run) << job.text().toStdString();
    EXPECT_EQ(kinds(job), GetParam().events);
}

// At 30 characters it leaves no room for a price on a 32-character row, so the name gets its own
// line and the quantity and price go below it: 4 + 16 + 12 = 32.
const QString longName = QStringLiteral("Seekh Kebab (4 pcs) with Raita");

INSTANTIATE_TEST_SUITE_P(
    Documents, EscPosReaderCase,
    ::testing::Values(ReaderCase{"KitchenDocketLines",
                                 docketBytes(2, QStringLiteral("Roti")),
                                 {"*** KITCHEN TICKET ***", "STATION: HOT KITCHEN", QString(64, u'='), "ORDER: 1001",
                                  "TYPE: DINEIN   TBL: T4"},
                                 {PrinterEvent::cut}},
                      ReaderCase{"RowsPaddedToTheWidth",
                                 receiptBytes([](ReceiptPrintPayload&) {}, false),
                                 {"Invoice #:" + QString(50, u' ') + "1001"},
                                 {PrinterEvent::cut}},
                      ReaderCase{
                          "NarrowRowsAndAWrappedName",
                          receiptBytes([](ReceiptPrintPayload& p) { p.items.first().name = longName; }, false,
                                       PrinterPaperWidth::mm58),
                          {longName, "  1x" + QString(16, u' ') + "Rs. 1,450.00", "     + Half", "     + Medium"},
                          {PrinterEvent::cut}},
                      ReaderCase{"CashSaleKicksTheDrawerBeforePrinting",
                                 receiptBytes([](ReceiptPrintPayload&) {}, true),
                                 {"CHANGE DUE:" + QString(43, u' ') + "Rs. 550.00"},
                                 {PrinterEvent::drawerKick, PrinterEvent::cut}},
                      ReaderCase{"LogoDotsAreNotText",
                                 receiptBytes(
                                     [](ReceiptPrintPayload& p) {
                                         // The last four bytes are dots that look like a line feed
                                         // and the start of a drawer kick. A reader that did not
                                         // step over the whole picture would report a stray line
                                         // or event. The length of 12 is passed because the data
                                         // holds zero bytes, at which a plain C string would end.
                                         p.logoBytes =
                                             QByteArray("\x1d\x76\x30\x00\x02\x00\x02\x00\x0a\x1b\x70\x00", 12);
                                     },
                                     false),
                                 {"Karahi Corner"},
                                 {PrinterEvent::image, PrinterEvent::cut}},
                      ReaderCase{"EscapeInANamePrintsNothingButItsText",
                                 docketBytes(1, QStringLiteral("Chai\x1bp\x00\x19\xfa Special")),
                                 {"[ 2x ]  CHAIP\u00DA SPECIAL", "    >> NOTE: extra crisp"},
                                 {PrinterEvent::cut}}),
    [](const ::testing::TestParamInfo<ReaderCase>& readerCase) { return std::string(readerCase.param.name); });

TEST(EscPosReader, TheDrawerKickComesBeforeTheFirstLineAndTheCutAfterTheLast)
{
    const PrintedJob job = EscPosReader::read(receiptBytes([](ReceiptPrintPayload&) {}, true));

    ASSERT_EQ(job.events.size(), 2);
    EXPECT_EQ(job.events.first(), (ControlEvent{PrinterEvent::drawerKick, 0}));
    // The number in an event is the count of lines printed before it: 0 for the kick, the full
    // line count for the cut.
    EXPECT_EQ(job.events.last(), (ControlEvent{PrinterEvent::cut, static_cast<int>(job.lines.size())}));
    EXPECT_TRUE(job.kicksDrawer());
    EXPECT_EQ(job.lines.last(), QStringLiteral("Powered by KESTRO POS"));
}

TEST(EscPosReader, SplitsOneConnectionIntoItsJobsAndDropsATrailingWakeUp)
{
    const QByteArray firstRound = wakeUp + docketBytes(1, QStringLiteral("Chicken Karahi"));
    const QByteArray secondRound = wakeUp + docketBytes(2, QStringLiteral("Roti"));

    // The wake-up bytes stay at the head of the job they precede; the last ones have no document
    // after them and must not become a third, empty job.
    const QList<QByteArray> jobs = EscPosReader::splitJobs(firstRound + secondRound + wakeUp);

    EXPECT_EQ(jobs, (QList<QByteArray>{firstRound, secondRound}));
    const QList<PrintedJob> printed = EscPosReader::readJobs(firstRound + secondRound);
    ASSERT_EQ(printed.size(), 2);
    EXPECT_TRUE(printed[0].lines.contains(QStringLiteral("[ 2x ]  CHICKEN KARAHI")));
    EXPECT_TRUE(printed[1].lines.contains(QStringLiteral("[ 2x ]  ROTI")));
    // Lines of the first job must not carry over into the second.
    EXPECT_FALSE(printed[1].lines.contains(QStringLiteral("[ 2x ]  CHICKEN KARAHI")));
}

TEST(EscPosReader, BytesTheRegisterNeverSendsAreAnError)
{
    // An unknown ESC command, a bell, a picture and a drawer kick cut short.
    for (const char* hex : {"1b2108 74 0a", "74 07 0a", "1d7630 00 0200 0200 ff", "1b70 00"}) {
        // The cut-short picture has the same header as the logo case, which carries four bytes of
        // dots, but only one byte follows here.
        const QByteArray bytes = QByteArray::fromHex(hex);
        // Prints the hex on failure, because the loop would otherwise not show which sequence was
        // accepted.
        EXPECT_THROW(EscPosReader::read(bytes), std::runtime_error) << hex;
    }
}

} // namespace
