/*
 * Pins the bytes of the diagnostic slip and of the drawer pulse. Two tests spell out a whole slip,
 * for 32 and for 64 columns, and compare it with sameStream(); the others look at single rows, at
 * characters outside Latin-1 and at the pulse. The fixture's printer() builds the target and now()
 * supplies a fixed time, so the slip's date row does not depend on when the tests run.
 */
#include "pos/services/printer/encoders/escpos_test_encoder.h"

#include "escpos_stream.h"
#include "pos/services/printer/models/discovered_printer.h"
#include "print_fixture.h"

#include <gtest/gtest.h>

using namespace EscPosTestEncoder;

namespace {

class TestSlip : public test::PrintFixture {
protected:
    // 5 March 2024, 14:05:09. The slip prints it day first and in twelve hours: 05/03/2024
    // 02:05:09 PM.
    QDateTime now() const { return march(5, 14, 5, 9); }

    // Leaves latencyMs unset, so a test that wants the latency row must fill it in itself.
    static DiscoveredPrinter printer(const QString& address, qint64 port, PrinterTransportType transport,
                                     PrinterPaperWidth paperWidth)
    {
        DiscoveredPrinter target;
        target.ipAddress = address;
        target.port = port;
        target.transport = transport;
        target.paperWidth = paperWidth;
        return target;
    }
};

} // namespace

// GS W carries the print width low byte first: 1D 57 80 01 is 0x0180 = 384 here, against 40 02 =
// 576 on the wide slip.
TEST_F(TestSlip, NarrowSlipOfANetworkPrinterWithItsLatency)
{
    // Rows fill 32 columns with the value at the right. A label that fits is padded: "Target IP:"
    // (10) + 5 blanks + 17 characters. One that is too long is cut to leave a blank: "Rs.
    // 1,450.00" takes 12 of 32, so 19 characters of "Item 1 (Classic Burger)" stay. "Date/Time:"
    // fits its 10 free columns exactly and gets no blank.
    const QByteArray narrow = test::stream({
        test::hex("1B 40 1C 2E 1B 4D 00 1B 20 00 1D 4C 00 00 1D 57 80 01 1B 32 1B 61 01 1B 45 01"),
        test::line("KESTRO POS"),
        test::line("HARDWARE DIAGNOSTIC SLIP"),
        test::hex("1B 45 00"),
        test::line("================================"),
        test::hex("1B 61 00"),
        test::line("Date/Time:05/03/2024 02:05:09 PM"),
        test::line("Target IP:     192.168.1.50:9100"),
        test::line("Host OS:                   MACOS"),
        test::line("Transport:      Wi-Fi / Ethernet"),
        test::line("Paper Mode:    58mm (32 Columns)"),
        test::line("Ping Latency:   37ms (Socket OK)"),
        test::line("--------------------------------"),
        test::hex("1B 61 00"),
        test::line("--- Font & Style Tests ---"),
        test::line("Normal Font Size:             [VERIFIED]"),
        test::hex("1B 45 01"),
        test::line("Bold Text Formatting:         [VERIFIED]"),
        test::hex("1B 45 00"),
        test::line("--------------------------------"),
        test::line("--- Column Calibration Ruler ---"),
        test::line("....10....20....30....32"),
        test::line("12345678901234567890123456789012"),
        test::line("[=== 32 COLS FULL ROLL WIDTH ==]"),
        test::line("--------------------------------"),
        test::line("--- Tabular Figures Grid ---"),
        test::line("Item 1 (Classic Bur Rs. 1,450.00"),
        test::line("Item 2 (French Fries) Rs. 450.00"),
        test::line("Beverage (Cold Drink) Rs. 180.00"),
        test::line("--------------------------------"),
        test::hex("1B 45 01"),
        test::line("Sample Subtotal:    Rs. 2,080.00"),
        test::hex("1B 45 00"),
        test::line("================================"),
        test::hex("1B 61 01"),
        test::line("*** HARDWARE VERIFICATION OK ***"),
        test::line("Kestro POS - Multi-OS Thermal Engine"),
        test::hex("1B 64 05 1D 56 01"),
    });

    DiscoveredPrinter target =
        printer(QStringLiteral("192.168.1.50"), 9100, PrinterTransportType::network, PrinterPaperWidth::mm58);
    // This alone brings in the "37ms (Socket OK)" row, which the wide slip goes without.
    target.latencyMs = 37;
    EXPECT_TRUE(test::sameStream(generateTestSlip(target, now()), narrow));
}

TEST_F(TestSlip, WideSlipOfAUsbPrinterWithoutLatency)
{
    // With 64 columns "Item 1 (Classic Burger)" prints whole. The two [VERIFIED] rows keep the
    // same 40 characters as on narrow paper, since they are not fitted to the width.
    const QByteArray wide = test::stream({
        test::hex("1B 40 1C 2E 1B 4D 00 1B 20 00 1D 4C 00 00 1D 57 40 02 1B 32 1B 61 01 1B 45 01"),
        test::line("KESTRO POS"),
        test::line("HARDWARE DIAGNOSTIC SLIP"),
        test::hex("1B 45 00"),
        test::line("================================================================"),
        test::hex("1B 61 00"),
        test::line("Date/Time:                                05/03/2024 02:05:09 PM"),
        test::line("Target IP:                                usb://Generic/POS-80:0"),
        test::line("Host OS:                                                   MACOS"),
        test::line("Transport:                                                   USB"),
        test::line("Paper Mode:                                    80mm (64 Columns)"),
        test::line("----------------------------------------------------------------"),
        test::hex("1B 61 00"),
        test::line("--- Font & Style Tests ---"),
        test::line("Normal Font Size:             [VERIFIED]"),
        test::hex("1B 45 01"),
        test::line("Bold Text Formatting:         [VERIFIED]"),
        test::hex("1B 45 00"),
        test::line("----------------------------------------------------------------"),
        test::line("--- Column Calibration Ruler ---"),
        test::line("....10....20....30....40....48....56....64"),
        test::line("1234567890123456789012345678901234567890123456789012345678901234"),
        test::line("[=================== 64 COLS FULL ROLL WIDTH ==================]"),
        test::line("----------------------------------------------------------------"),
        test::line("--- Tabular Figures Grid ---"),
        test::line("Item 1 (Classic Burger)                             Rs. 1,450.00"),
        test::line("Item 2 (French Fries)                                 Rs. 450.00"),
        test::line("Beverage (Cold Drink)                                 Rs. 180.00"),
        test::line("----------------------------------------------------------------"),
        test::hex("1B 45 01"),
        test::line("Sample Subtotal:                                    Rs. 2,080.00"),
        test::hex("1B 45 00"),
        test::line("================================================================"),
        test::hex("1B 61 01"),
        test::line("*** HARDWARE VERIFICATION OK ***"),
        test::line("Kestro POS - Multi-OS Thermal Engine"),
        test::hex("1B 64 05 1D 56 01"),
    });

    // The port is appended for USB too, so port 0 shows up as the ":0" behind the address.
    const DiscoveredPrinter target =
        printer(QStringLiteral("usb://Generic/POS-80"), 0, PrinterTransportType::usb, PrinterPaperWidth::mm80);
    EXPECT_TRUE(test::sameStream(generateTestSlip(target, now()), wide));
}

// A value that leaves no room prints its first W characters without a label;
// one that leaves a room of one keeps a blank before it.
TEST_F(TestSlip, AddressRowsNeverGoNegative)
{
    struct Case {
        const char* address;
        const char* row;
    };
    // ":9100" adds 5 characters to each address. 15 + 5 = 20 leaves 12 columns, enough for the
    // label and two blanks. 26 + 5 = 31 leaves one, which goes to the blank; 27 + 5 = 32 leaves
    // none; 40 + 5 = 45 is cut to 32, and the port is lost with the rest.
    const Case cases[] = {
        {"192.168.100.200", "Target IP:  192.168.100.200:9100"},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaa", " aaaaaaaaaaaaaaaaaaaaaaaaaa:9100"},
        {"bbbbbbbbbbbbbbbbbbbbbbbbbbb", "bbbbbbbbbbbbbbbbbbbbbbbbbbb:9100"},
        {"cccccccccccccccccccccccccccccccccccccccc", "cccccccccccccccccccccccccccccccc"},
    };
    for (const Case& c : cases) {
        const DiscoveredPrinter target =
            printer(QLatin1String(c.address), 9100, PrinterTransportType::network, PrinterPaperWidth::mm58);
        // Naming the date row as well pins the address row's place: right below it, with no extra
        // line between.
        EXPECT_TRUE(test::printsLines(generateTestSlip(target, now()), {"Date/Time:05/03/2024 02:05:09 PM", c.row}))
            << c.address;
    }
}

TEST_F(TestSlip, PrintsLatinOneAsItIsAndFailsOnAnythingBeyond)
{
    // U+00E9 has a Latin-1 byte, E9, and passes through; the bullet U+2022 and the long dash
    // U+2014 have none and come out as '-'.
    const DiscoveredPrinter accented = printer(QStringLiteral("caf\u00E9\u2022bar\u2014x"), 9100,
                                               PrinterTransportType::network, PrinterPaperWidth::mm80);
    // The escape \xE9 stops at the '-', which is no hex digit; a letter from a to f right behind
    // it would be read as part of the escape.
    EXPECT_TRUE(generateTestSlip(accented, now()).contains("caf\xE9-bar-x:9100\n"));

    // The euro sign case shows that one such character behind an otherwise plain address is enough
    // to refuse the whole slip.
    for (const QString& address : {QStringLiteral("\u6253\u5370\u673A"), QStringLiteral("10.0.0.9\u20AC")}) {
        const DiscoveredPrinter foreign =
            printer(address, 9100, PrinterTransportType::network, PrinterPaperWidth::mm80);
        EXPECT_THROW(generateTestSlip(foreign, now()), SlipEncodingError) << address.toStdString();
    }
}

// The kick is five bytes, with neither the 1B 40 that opens a slip nor the cut that ends one.
TEST(CashDrawerKick, IsThePulseAlone)
{
    EXPECT_EQ(generateCashDrawerKick(), test::hex("1B 70 00 19 FA").bytes);
}
