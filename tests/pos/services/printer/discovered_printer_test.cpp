/*
 * Pins down how a DiscoveredPrinter is read from JSON, written back, copied, compared and
 * described. Inputs are mostly JSON text passed through read(), so the field checks also cover the
 * defaults and derived values that fromJson fills in. A table of read cases covers which kinds of
 * JSON value each key takes, and the single tests after it cover whole records, the paper width
 * limit and the round trip through toJson. The tests share no state, so their order does not
 * matter.
 */
#include "pos/services/printer/models/discovered_printer.h"

#include "pos/repositories/param_case_name.h"
#include "record_read_case.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

namespace {

DiscoveredPrinter read(const char* text)
{
    return DiscoveredPrinter::fromJson(Json::parse(text));
}

using test::ReadCase;

// Holds no state; it ties ReadCase to the suite name, which TEST_P and INSTANTIATE_TEST_SUITE_P
// must both repeat exactly for the rows to run.
class DiscoveredPrinterRead : public ::testing::TestWithParam<ReadCase> { };

TEST_P(DiscoveredPrinterRead, TellsIntegersFromDigitTextAndReals)
{
    test::expectRead<DiscoveredPrinter>(GetParam());
}

// Each row holds a name, the input and the fields expected after the read, with nullptr where no
// fields are expected. A server_id counts only as a JSON integer: 12 makes the printer saved,
// while "12" and 12.0 both give null and leave it unsaved. An integer id doubles as the server id,
// so 7 gives id "7" and server_id 7, unless server_id is present too, which wins with 12. A
// last_seen of the wrong kind has no expected fields, but text that is not a date reads as null.
INSTANTIATE_TEST_SUITE_P(
    Printer, DiscoveredPrinterRead,
    ::testing::Values(
        ReadCase{"server_id_integer", R"({"id":"bar","server_id":12})", R"({"server_id":12,"is_saved":true})"},
        ReadCase{"server_id_digit_text", R"({"id":"bar","server_id":"12"})", R"({"server_id":null,"is_saved":false})"},
        ReadCase{"server_id_real", R"({"id":"bar","server_id":12.0})", R"({"server_id":null,"is_saved":false})"},
        ReadCase{"server_id_other_kind", R"({"id":"bar","server_id":true})", R"({"server_id":null})"},
        ReadCase{"id_integer", R"({"id":7})", R"({"id":"7","server_id":7,"is_saved":true})"},
        ReadCase{"id_digit_text", R"({"id":"7"})", R"({"id":"7","server_id":null,"is_saved":false})"},
        ReadCase{"id_real", R"({"id":7.5})", R"({"id":"7.5","server_id":null})"},
        ReadCase{"server_id_before_id", R"({"id":7,"server_id":12})", R"({"id":"7","server_id":12})"},
        ReadCase{"port_integer", R"({"ip_address":"10.0.0.9","port":9101})", R"({"id":"10.0.0.9:9101","port":9101})"},
        ReadCase{"port_digit_text", R"({"port":"9101"})", nullptr},
        ReadCase{"port_real", R"({"port":9101.0})", nullptr},
        ReadCase{"columns_integer", R"({"paper_width_cols":32})", R"({"paper_width_cols":32})"},
        ReadCase{"columns_digit_text", R"({"paper_width_cols":"32"})", nullptr},
        ReadCase{"columns_real", R"({"paper_width_cols":32.0})", nullptr},
        ReadCase{"host_integer", R"({"host_terminal_id":3})", R"({"host_terminal_id":3})"},
        ReadCase{"host_digit_text", R"({"host_terminal_id":"3"})", nullptr},
        ReadCase{"host_real", R"({"host_terminal_id":3.0})", nullptr},
        ReadCase{"address_number", R"({"ip_address":10})", nullptr},
        ReadCase{"camel_address_number", R"({"ipAddress":10})", nullptr},
        ReadCase{"transport_number", R"({"transport":1})", nullptr}, ReadCase{"name_number", R"({"name":5})", nullptr},
        ReadCase{"device_name_number", R"({"deviceName":5})", nullptr},
        ReadCase{"flag_text", R"({"is_shared":"true"})", nullptr},
        ReadCase{"saved_flag_number", R"({"is_saved":1})", nullptr},
        ReadCase{"last_seen_number", R"({"last_seen":1700000000})", nullptr},
        ReadCase{"last_seen_not_a_date", R"({"last_seen":"yesterday"})", R"({"last_seen":null})"},
        ReadCase{"vendor_number", R"({"vendor_id":1208})", nullptr},
        ReadCase{"product_number", R"({"product_id":3623})", nullptr}),
    test::paramCaseName<ReadCase>);

} // namespace

TEST(DiscoveredPrinter, ReadsAnAddressAloneAsANetworkPrinter)
{
    const DiscoveredPrinter printer = read(R"({"ip_address":"192.168.1.50"})");
    EXPECT_EQ(printer.id, QStringLiteral("192.168.1.50:9100"));
    EXPECT_EQ(printer.port, 9100);
    EXPECT_EQ(printer.transport, PrinterTransportType::network);
    EXPECT_EQ(printer.name, QStringLiteral("Network Printer (192.168.1.50)"));
    EXPECT_EQ(printer.paperWidth, PrinterPaperWidth::mm80);
    EXPECT_FALSE(printer.isSaved);
    EXPECT_TRUE(printer.isOnline);
    EXPECT_FALSE(printer.latencyMs.has_value());
    EXPECT_FALSE(printer.serverId.has_value());
}

// The transport text is matched without regard to case or surrounding spaces, so " USB " reads as
// usb. The address and port defaults apply to USB printers too when the JSON gives neither.
TEST(DiscoveredPrinter, ReadsAnIntegerIdAsServerIdOfASavedUsbPrinter)
{
    const DiscoveredPrinter printer = read(R"({"id":7,"transport":" USB "})");
    EXPECT_EQ(printer.id, QStringLiteral("7"));
    // An empty optional never equals a number, so this also proves that a value is present.
    EXPECT_EQ(printer.serverId, 7);
    EXPECT_TRUE(printer.isSaved);
    EXPECT_EQ(printer.transport, PrinterTransportType::usb);
    EXPECT_EQ(printer.name, QStringLiteral("USB Printer"));
    EXPECT_EQ(printer.ipAddress, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(printer.port, 9100);
}

// The rows 32 and 33 sit on either side of the limit: up to 32 columns is mm58, anything wider is
// mm80. A missing width also reads as mm80.
TEST(DiscoveredPrinter, PaperWidthIsNarrowUpToThirtyTwoColumns)
{
    const std::pair<const char*, PrinterPaperWidth> cases[] = {
        {R"({"paper_width_cols":32})", PrinterPaperWidth::mm58},
        {R"({"paper_width_cols":1})", PrinterPaperWidth::mm58},
        {R"({"paper_width_cols":33})", PrinterPaperWidth::mm80},
        {R"({"paper_width_cols":48})", PrinterPaperWidth::mm80},
        {R"({"paper_width_cols":64})", PrinterPaperWidth::mm80},
        {R"({})", PrinterPaperWidth::mm80},
    };
    for (const auto& [json, expected] : cases) {
        // All rows share this one line, so the JSON is added to the message to tell which row
        // failed.
        EXPECT_EQ(read(json).paperWidth, expected) << json;
    }
}

// Nearly every field gets a value here, so that a key dropped in writing or reading shows up. The
// online state and the latency are set too, although toJson leaves them out.
TEST(DiscoveredPrinter, WritesEveryKeptFieldInOrderAndReadsItBack)
{
    DiscoveredPrinter printer;
    printer.id = QStringLiteral("usb_1208_3623_POS-58");
    printer.serverId = 14;
    printer.name = QStringLiteral("Patio USB");
    printer.transport = PrinterTransportType::usb;
    printer.ipAddress = QStringLiteral("usb://Generic/POS-58");
    printer.port = 0;
    printer.paperWidth = PrinterPaperWidth::mm58;
    printer.isOnline = false;
    printer.latencyMs = 40;
    printer.isSaved = true;
    printer.isShared = true;
    printer.hostTerminalId = 2;
    printer.isDefaultReceipt = true;
    // The 250 ms and the local time zone matter: the text is written with milliseconds and no
    // offset, and must read back as the same moment.
    printer.lastSeen = QDateTime(QDate(2024, 3, 5), QTime(14, 15, 30, 250), Qt::LocalTime);
    printer.vendorId = QStringLiteral("1208");
    printer.productId = QStringLiteral("3623");

    const std::string written = printer.toJson().dump();
    // Compares the text itself, so key order counts and a reordered field fails the test. The mm58
    // width is written as 32 columns.
    EXPECT_EQ(written,
              R"({"id":"usb_1208_3623_POS-58","server_id":14,"name":"Patio USB","transport":"usb",)"
              R"("ip_address":"usb://Generic/POS-58","port":0,"paper_width_cols":32,"is_saved":true,"is_shared":true,)"
              R"("host_terminal_id":2,"is_default_receipt":true,"is_default_kitchen":false,)"
              R"("last_seen":"2024-03-05T14:15:30.250","vendor_id":"1208","product_id":"3623"})");

    const DiscoveredPrinter readBack = DiscoveredPrinter::fromJson(Json::parse(written));
    // Compares the written text, because printers compare equal by id alone and a lost field would
    // go unnoticed.
    EXPECT_EQ(readBack.toJson().dump(), written);
    EXPECT_EQ(readBack.lastSeen, printer.lastSeen);
    // The original was offline with 40 ms latency. Neither value is written, so the copy read back
    // is online again and has no latency.
    EXPECT_TRUE(readBack.isOnline);
    EXPECT_FALSE(readBack.latencyMs.has_value());

    // With only the id set, the same round trip covers the fields left at their defaults.
    DiscoveredPrinter bare;
    bare.id = QStringLiteral("10.0.0.9:9100");
    EXPECT_EQ(DiscoveredPrinter::fromJson(bare.toJson()).toJson(), bare.toJson());
}

// The first copy sets values that the JSON did not give, and the second names only the new name.
// The second must therefore carry over both what was read and what the first copy set.
TEST(DiscoveredPrinter, CopiesKeepWhatIsNotGivenAndCannotClear)
{
    const DiscoveredPrinter printer = read(R"({"id":7,"name":"Bar","paper_width_cols":32,"host_terminal_id":2})")
                                          .copyWith({.isOnline = false, .latencyMs = 12});
    const DiscoveredPrinter renamed = printer.copyWith({.name = QStringLiteral("Patio")});
    EXPECT_EQ(renamed.name, QStringLiteral("Patio"));
    EXPECT_EQ(renamed.paperWidth, PrinterPaperWidth::mm58);
    EXPECT_EQ(renamed.serverId, 7);
    // A printer read from JSON starts online, so false here can only come from the earlier copy
    // and shows that it was not reset to the default.
    EXPECT_FALSE(renamed.isOnline);
    EXPECT_EQ(renamed.latencyMs, 12);
    EXPECT_EQ(renamed.hostTerminalId, 2);
}

// Name and port differ in the first pair and it still counts as equal, so comparing two printers
// says nothing about their other fields.
TEST(DiscoveredPrinter, EqualsByIdAlone)
{
    EXPECT_EQ(read(R"({"id":"a","name":"Bar"})"), read(R"({"id":"a","name":"Grill","port":1})"));
    EXPECT_NE(read(R"({"id":"a"})"), read(R"({"id":"b"})"));
}

TEST(DiscoveredPrinter, EndpointAddressNamesUsbPrintersAndAddressesTheRest)
{
    EXPECT_EQ(read(R"({"transport":"usb","name":"Bar","is_shared":true})").endpointAddress(),
              QStringLiteral("USB (Bar) (Shared)"));
    EXPECT_EQ(read(R"({"transport":"usb","name":"Bar"})").endpointAddress(), QStringLiteral("USB (Bar)"));
    EXPECT_EQ(read(R"({"ip_address":"10.0.0.9","port":9100})").endpointAddress(), QStringLiteral("10.0.0.9:9100"));
}
