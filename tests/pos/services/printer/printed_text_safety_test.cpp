// Nothing a customer or cashier types can command the printer: every document
// printed with control units inside its texts equals the same document with
// those units taken out, and its rows keep their width.
#include "core/models/customer_khata_ledger_entry.h"
#include "core/models/customer_model.h"
#include "core/models/khata_settle_result.h"
#include "core/models/z_report_data.h"
#include "escpos_stream.h"
#include "pos/repositories/param_case_name.h"
#include "pos/services/printer/encoders/escpos_receipt_encoder.h"
#include "pos/services/printer/encoders/escpos_report_encoder.h"
#include "pos/services/printer/encoders/escpos_test_encoder.h"
#include "pos/services/printer/models/discovered_printer.h"
#include "pos/services/printer/models/kitchen_docket_payload.h"
#include "pos/services/printer/models/receipt_print_payload.h"
#include "print_fixture.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <string_view>

using namespace std::string_view_literals;

namespace {

// ESC @ (initialise), ESC p (drawer pulse), GS V (cut), NUL, CR, tab and DEL
// around and inside a visible text.
const std::u16string_view hostileUnits = u"\u001B@Ay\u001Bp\u0000\u0019\u00FAesha\u001DV\u0001 Ma\u0000\r\tlik\u007F"sv;
// The size is passed along because the text holds NUL units: a conversion that stops at the first
// NUL would keep nothing after the first "p". Of the 26 units 10 are controls, so the visible text
// is the 16 units "@AypúeshaV Malik".
const QString hostile = QString::fromUtf16(hostileUnits.data(), static_cast<qsizetype>(hostileUnits.size()));

// The test's own removal of the units that must never reach the printer.
QString withoutControls(const QString& text)
{
    QString visible;
    for (const QChar unit : text) {
        // Newline is the one unit below 0x20 that stays; DEL lies above that range and needs its
        // own check. The printable part of a command stays as well: ESC p leaves a plain "p".
        if ((unit.unicode() >= 0x20 || unit == u'\n') && unit.unicode() != 0x7F) {
            visible += unit;
        }
    }
    return visible;
}

QDateTime printTime()
{
    // Fixed, so that two prints of one document carry the same time and can differ only through
    // their text. It is a local time, and it is first asked for inside a test body, after the
    // fixture has pinned the zone.
    return QDateTime(QDate(2024, 3, 5), QTime(14, 5, 9), Qt::LocalTime);
}

// The amounts agree with each other: 2 x 725 is 1450, and 1500 tendered leaves 50 in change. Each
// call builds a new payload, so a case can overwrite a field without affecting another print.
// There is always one item, which the cases reach as items[0].
ReceiptPrintPayload receipt()
{
    ReceiptPrintPayload payload;
    payload.storeName = QStringLiteral("Karahi Corner");
    payload.orderNumber = QStringLiteral("INV-1001");
    payload.orderType = QStringLiteral("dinein");
    payload.date = printTime();
    payload.cashierName = QStringLiteral("Bilal Ahmed");
    payload.customerName = QStringLiteral("Imran Qureshi");
    ReceiptItemPayload karahi;
    karahi.name = QStringLiteral("Chicken Karahi");
    karahi.unitPrice = 725;
    karahi.quantity = 2;
    karahi.lineTotal = 1450;
    payload.items = {karahi};
    payload.subtotal = 1450;
    payload.total = 1450;
    payload.paymentMethod = QStringLiteral("CASH");
    payload.paymentStatus = QStringLiteral("paid");
    payload.amountTendered = 1500;
    payload.change = 50;
    payload.netTotal = 1450;
    return payload;
}

QByteArray printReceipt(const ReceiptPrintPayload& payload)
{
    return EscPosReceiptEncoder::generateCustomerReceipt(payload, true, false, PrinterPaperWidth::mm80);
}

// The text travels beside fill as an argument of its own, because a plain function pointer cannot
// carry a captured value.
QByteArray docket(void (*fill)(KitchenDocketItemPayload&, const QString&), const QString& text)
{
    KitchenDocketPayload payload;
    payload.stationName = QStringLiteral("Grill");
    payload.orderNumber = QStringLiteral("#1042");
    payload.orderType = QStringLiteral("dinein");
    payload.printTime = printTime();
    KitchenDocketItemPayload line{QStringLiteral("Chicken Karahi"), 2, {}, std::nullopt};
    // This has to come before the line is copied into the items; a later change to the local line
    // would not reach the payload.
    fill(line, text);
    payload.items = {line};
    return EscPosReceiptEncoder::generateKitchenDocket(payload, PrinterPaperWidth::mm58);
}

// Builds a statement with a single ledger entry. Both free texts are parameters, so a case can
// make one hostile while the other stays ordinary.
QByteArray statement(const QString& customerName, const QString& notes)
{
    CustomerModel customer;
    customer.name = customerName;
    CustomerKhataLedgerEntry entry;
    entry.amount = 500;
    entry.notes = notes;
    entry.createdAt = printTime();
    return EscPosReportEncoder::encodeKhataStatement(customer, {entry}, 5000, 500, QStringLiteral("Karahi Corner"),
                                                     QStringLiteral("Gulberg"), QStringLiteral("Bilal Ahmed"), false,
                                                     std::nullopt, PrinterPaperWidth::mm80, printTime());
}

struct SafetyCase {
    const char* name;
    // Called twice per test, with the hostile text and with its visible part, so a document must
    // depend on nothing but its argument.
    QByteArray (*print)(const QString& text);
    // 64 on 80 mm paper and 32 on 58 mm; it is read only when rowLabel is set.
    int columns;
    const char* rowLabel; // the two-column row that holds the text, if any
};

// googletest finds this overload through the argument's namespace, so it has to stay beside
// SafetyCase. Failures then show the case name instead of the raw bytes of the struct.
void PrintTo(const SafetyCase& c, std::ostream* out)
{
    *out << c.name;
}

// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// ::testing::TestWithParam would bring in a second Test base.
class PrintedText : public test::PrintFixture, public ::testing::WithParamInterface<SafetyCase> { };

TEST_P(PrintedText, CannotCommandThePrinter)
{
    const SafetyCase& c = GetParam();
    const QByteArray printed = c.print(hostile);
    // The expected stream is printed by the same function from the visible units, so no document
    // is spelled out by hand. A mismatch does not end the test, and the row width is still
    // checked.
    EXPECT_TRUE(test::sameStream(printed, c.print(withoutControls(hostile))));
    // Without a label there is no two-column row to measure, and the stream comparison is the
    // whole test.
    if (c.rowLabel == nullptr) {
        return;
    }
    const QList<QByteArray> lines = test::printedLines(printed);
    const auto row =
        std::find_if(lines.begin(), lines.end(), [&c](const QByteArray& line) { return line.startsWith(c.rowLabel); });
    // Must be fatal: when no line starts with the label, row is the end iterator and may not be
    // dereferenced below.
    ASSERT_NE(row, lines.end()) << c.rowLabel;
    // The size counts bytes, so this also covers the "ú": padded as one column but sent as two
    // bytes, it would make the row one too long.
    EXPECT_EQ(row->size(), c.columns) << row->toStdString();
}

// The print lambdas capture nothing, which lets them convert to the function pointer in
// SafetyCase. They run inside the test body, when the zone and currency symbol are already set,
// and not while the cases are being listed.
INSTANTIATE_TEST_SUITE_P(
    Documents, PrintedText,
    ::testing::Values(
        SafetyCase{"receipt item name",
                   [](const QString& text) {
                       ReceiptPrintPayload payload = receipt();
                       payload.items[0].name = text;
                       return printReceipt(payload);
                   },
                   64, "2x   "},
        SafetyCase{"receipt option and note",
                   [](const QString& text) {
                       ReceiptPrintPayload payload = receipt();
                       // Both free texts of the item are filled at once, so one print covers the
                       // two.
                       payload.items[0].options = {text};
                       payload.items[0].comment = text;
                       return printReceipt(payload);
                   },
                   64, nullptr},
        SafetyCase{"receipt customer",
                   [](const QString& text) {
                       ReceiptPrintPayload payload = receipt();
                       payload.customerName = text;
                       return printReceipt(payload);
                   },
                   64, "Customer:"},
        SafetyCase{"receipt cashier",
                   [](const QString& text) {
                       ReceiptPrintPayload payload = receipt();
                       payload.cashierName = text;
                       return printReceipt(payload);
                   },
                   64, "Cashier:"},
        SafetyCase{"receipt header and footer",
                   [](const QString& text) {
                       ReceiptPrintPayload payload = receipt();
                       payload.headerMessage = text;
                       payload.footerMessage = text;
                       return printReceipt(payload);
                   },
                   64, nullptr},
        SafetyCase{"docket item name",
                   [](const QString& text) {
                       // The inner lambda takes the name as a parameter, since capturing text
                       // would stop it from converting to the pointer that docket expects.
                       return docket([](KitchenDocketItemPayload& line, const QString& name) { line.name = name; },
                                     text);
                   },
                   32, nullptr},
        SafetyCase{"docket option and note",
                   [](const QString& text) {
                       return docket(
                           [](KitchenDocketItemPayload& line, const QString& note) {
                               line.options = {note};
                               line.comment = note;
                           },
                           text);
                   },
                   32, nullptr},
        SafetyCase{"settlement customer",
                   [](const QString& text) {
                       CustomerModel customer;
                       // The text goes in twice, as the customer's name and as a separate argument
                       // of the encoder. On the narrow paper "Customer:" and the 16 visible units
                       // need 25 of the 32 columns.
                       customer.name = text;
                       return EscPosReportEncoder::encodeKhataSettlement(KhataSettleResult{}, customer, text, true, {},
                                                                         PrinterPaperWidth::mm58, printTime());
                   },
                   32, "Customer:"},
        SafetyCase{"statement notes", [](const QString& text) { return statement(QStringLiteral("Usman Ali"), text); },
                   64, nullptr},
        SafetyCase{"statement customer", [](const QString& text) { return statement(text, QStringLiteral("Dinner")); },
                   64, "Customer:"},
        SafetyCase{
            "z report section line",
            [](const QString& text) {
                ZReportData report;
                // The text fills both columns of the only row, which is therefore found by its own
                // beginning, "@Ay", with the leading ESC gone. Two times 16 units fit within the
                // 64 columns.
                report.reportSections = QList<ReportSection>{{QStringLiteral("Top Items"), {{text, text, true}}}};
                return EscPosReportEncoder::encodeZReport(report, {}, std::nullopt, PrinterPaperWidth::mm80,
                                                          printTime());
            },
            64, "@Ay"},
        SafetyCase{"test slip address",
                   [](const QString& text) {
                       DiscoveredPrinter printer;
                       // The address is an ordinary string field, so it can hold any text; "Target
                       // IP:" and the 16 visible units take 26 of the 32 columns.
                       printer.ipAddress = text;
                       printer.paperWidth = PrinterPaperWidth::mm58;
                       return EscPosTestEncoder::generateTestSlip(printer, printTime());
                   },
                   32, "Target IP:"}),
    test::paramCaseName<SafetyCase>);

} // namespace
