/*
 * Checks how a khata ledger entry is read from JSON and written back. The cases either parse
 * literal text with fromJson and compare fields, or send text through test::roundTrip and compare
 * the whole string. Together they pin which keys win, which fields fall back to a default and
 * which wrong kinds throw.
 */
#include "core/models/customer_khata_ledger_entry.h"

#include "record_json.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

TEST(CustomerKhataLedgerEntry, ReadsLedgerEntries)
{
    const CustomerKhataLedgerEntry charge = CustomerKhataLedgerEntry::fromJson(Json::parse(
        R"({"id":77,"type":"charge","amount":580.0,"base_amount":500.0,"tax_amount":80.0,"payment_method":"khata",)"
        R"("order_id":995,"reference":"#995","created_at":"2025-02-27T20:15:00+05:00","staff_name":"Bilal Ahmed"})"));
    EXPECT_TRUE(charge.isCharge());
    EXPECT_EQ(charge.amount, 580.0);
    EXPECT_EQ(charge.baseAmount, 500.0);
    EXPECT_EQ(charge.orderId, 995);
    EXPECT_EQ(charge.reference, QStringLiteral("#995"));
    // 20:15 at +05:00 is 15:15 UTC. Comparing in UTC keeps the check independent of the machine's
    // zone, while the next line pins that the entry holds local time, not a fixed offset.
    EXPECT_EQ(charge.createdAt.toUTC(), QDateTime(QDate(2025, 2, 27), QTime(15, 15), Qt::UTC));
    EXPECT_EQ(charge.createdAt.timeSpec(), Qt::LocalTime);
    EXPECT_FALSE(charge.notes.has_value());
    EXPECT_FALSE(charge.paymentPartnerName.has_value());
}

TEST(CustomerKhataLedgerEntry, RoundTripsAnEntryWrittenOnTheTerminal)
{
    // The text must come back exactly, so key order, the .0 on whole amounts and the milliseconds
    // count, and the absent order_id must stay absent.
    const std::string local =
        R"({"id":78,"type":"settlement","amount":490.0,"base_amount":490.0,"tax_amount":0.0,"payment_method":"card",)"
        R"("reference":"SETTLE-78","notes":"Part payment","created_at":"2025-03-01T13:00:00.000",)"
        R"("staff_name":"Bilal Ahmed","payment_partner_name":"Card Machine B"})";
    EXPECT_EQ(test::roundTrip<CustomerKhataLedgerEntry>(local), local);
}

TEST(CustomerKhataLedgerEntry, AlternativeKeysAndDefaults)
{
    const CustomerKhataLedgerEntry dated = CustomerKhataLedgerEntry::fromJson(Json::parse(
        R"({"amount": 1160, "date": "2025-02-20T21:05:00", "reference_no": "R-1", "type": "refund_credit"})"));
    EXPECT_EQ(dated.createdAt, QDateTime(QDate(2025, 2, 20), QTime(21, 5))); // no zone: local time
    EXPECT_EQ(dated.baseAmount, 1160.0);                                     // falls back to the amount
    EXPECT_EQ(dated.reference, QStringLiteral("R-1"));
    EXPECT_FALSE(dated.isCharge());

    // With all three keys present base_settled wins, so the result is 8, not 9 or 10.
    EXPECT_EQ(CustomerKhataLedgerEntry::fromJson(Json::parse(R"({"amount": 10, "base_settled": 8, "base_amount": 9})"))
                  .baseAmount,
              8.0);

    // An unusable time reads as the current one, so the result is bracketed between a clock
    // reading taken before parsing and one taken after.
    const QDateTime before = QDateTime::currentDateTime();
    for (const char* json : {R"({})", R"({"created_at": ""})", R"({"created_at": "yesterday"})",
                             R"({"created_at": 1741500000})", R"({"created_at": null, "date": "soon"})"}) {
        const CustomerKhataLedgerEntry entry = CustomerKhataLedgerEntry::fromJson(Json::parse(json));
        EXPECT_GE(entry.createdAt, before) << json;
        EXPECT_LE(entry.createdAt, QDateTime::currentDateTime()) << json;
        EXPECT_EQ(entry.type, QStringLiteral("charge"));
        EXPECT_EQ(entry.paymentMethod, QStringLiteral("khata"));
    }
    // Ids and amounts have no such fallback: a real number as id or text as amount throws.
    EXPECT_THROW(CustomerKhataLedgerEntry::fromJson(Json::parse(R"({"order_id": 995.0})")), Json::type_error);
    EXPECT_THROW(CustomerKhataLedgerEntry::fromJson(Json::parse(R"({"amount": "580"})")), Json::type_error);
}
