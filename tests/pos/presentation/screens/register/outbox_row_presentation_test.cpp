/*
 * Checks how an outbox row is put into words for the cashier. A table of action types and payloads
 * gives the expected name, colour tone and one-line summary, with rows for missing, null and oddly
 * typed fields that must fall back to something readable. A second table covers the status badge,
 * and a last test covers the border, the error text and the time. Everything is worked out from an
 * item built in memory, so no database or widget takes part.
 */
#include "pos/presentation/screens/register/outbox_row_presentation.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct SummaryCase {
    const char* actionType;
    // An order's summary shows the first 8 characters: "pos_1741500000000_1" becomes "pos_1741",
    // and the shorter "pos_1" stays whole.
    const char* clientUuid;
    // Some payloads carry a sealed PIN. The expected summaries leave it out, so a change that
    // listed those fields would fail here.
    const char* payload;
    const char* expectedLabel;
    Tone expectedTone;
    // Order amounts are grouped and have two decimals, as in "Rs. 1,160.50". The others follow the
    // number as it is: 7110.0 gives "Rs 7110", 5000.5 keeps its half, and 1234567 has no
    // separators.
    const char* expectedSummary;
};

// GoogleTest finds this overload through the struct's namespace and uses it to describe the case
// when a test fails.
void PrintTo(const SummaryCase& value, std::ostream* out)
{
    *out << value.actionType << " " << value.payload;
}

class OutboxSummaries : public ::testing::TestWithParam<SummaryCase> { };

TEST_P(OutboxSummaries, NameAndSummariseEachActionType)
{
    const SummaryCase& value = GetParam();
    OutboxItem item;
    item.actionType = QString::fromLatin1(value.actionType);
    item.clientUuid = QString::fromLatin1(value.clientUuid);
    item.payload = Json::parse(value.payload);

    const OutboxRowPresentation row = OutboxRowPresentation::of(item);

    // Expected texts are read as UTF-8 because the summaries hold bullets, which Latin-1 would
    // turn into other characters.
    EXPECT_EQ(row.action.label, QString::fromUtf8(value.expectedLabel));
    EXPECT_EQ(row.action.tone, value.expectedTone);
    EXPECT_EQ(row.summary, QString::fromUtf8(value.expectedSummary));
}

// An order total of 0 is worked out from the cart, where a missing quantity counts as 1: 150 × 2 +
// 100 = 400. A null total gives way to total_amount. A closing count prefers counted_cash, so
// 5451.5 wins over a closing_cash of 7110, and with neither the waste close shows 0. A refund
// amount sent as text is left out of the summary. An unlisted action type keeps its raw name and
// lists the first three payload keys in their own order, so "email", the fourth, is missing.
INSTANTIATE_TEST_SUITE_P(
    ActionTypes, OutboxSummaries,
    ::testing::Values(
        SummaryCase{"order_create", "pos_1741500000000_1",
                    R"({"order_total":0,"cart":[{"price":150,"quantity":2},{"price":100}]})", "New Order", Tone::accent,
                    "ID #pos_1741 • Rs. 400.00 • 2 item(s)"},
        SummaryCase{"order_create", "pos_1", R"({"order_total":null,"total_amount":1160.5,"items":[{}]})", "New Order",
                    Tone::accent, "ID #pos_1 • Rs. 1,160.50 • 1 item(s)"},
        SummaryCase{"order_checkout", "k", R"({"amount_tendered":2000,"payment_method":"card"})", "Order Payment",
                    Tone::success, "Payment Rs. 2,000.00 via CARD"},
        SummaryCase{"order_fire", "k", "{}", "Kitchen Fire", Tone::warning, "Order fired to prep stations"},
        SummaryCase{"order_void", "k", R"({"reason_note":null,"reason":"Walkout","pin":"sealed:v1:AAAA"})",
                    "Void Order", Tone::danger, "Reason: Walkout"},
        SummaryCase{"order_void", "k", "{}", "Void Order", Tone::danger, "Reason: Staff void"},
        SummaryCase{"order_refund", "k", R"({"refund_amount":1234567,"reason_note":"Cold food"})", "Refund",
                    Tone::danger, "Refund Rs 1234567 (Cold food)"},
        SummaryCase{"order_refund", "k", R"({"refund_amount":"50"})", "Refund", Tone::danger,
                    "Refund (Customer refund)"},
        SummaryCase{"shift_open", "k", R"({"opening_cash":5000.5})", "Shift Open", Tone::accent,
                    "Opening Float: Rs 5000.5"},
        SummaryCase{"shift_close", "k", R"({"closing_cash":7110.0})", "Shift Close", Tone::secondary,
                    "Till Closed • Cash Count: Rs 7110"},
        SummaryCase{
            "shift_close", "shift_close_1741500000000",
            R"({"denominations":{"5000":1,"100":4,"50":1,"1":1},"counted_cash":5451.0,"closed_at":"2025-03-09T21:00:00.000"})",
            "Shift Close", Tone::secondary, "Till Closed • Cash Count: Rs 5451"},
        SummaryCase{"shift_close", "k", R"({"counted_cash":5451.5,"closing_cash":7110.0})", "Shift Close",
                    Tone::secondary, "Till Closed • Cash Count: Rs 5451.5"},
        SummaryCase{"shift_close_waste", "k", "{}", "Waste Force-Close", Tone::danger,
                    "Voided Unsettled as Waste • Cash: Rs 0"},
        SummaryCase{"shift_handover", "k", "{}", "Shift Handover", Tone::accent, "Handed over to next staff"},
        SummaryCase{"cash_drop", "k", R"({"amount":500,"manager_pin":"sealed:v1:AAAA"})", "Cash Drop", Tone::warning,
                    "Rs 500 • Drawer Drop"},
        SummaryCase{"customer_create", "k", R"({"name":"Imran Qureshi","phone":"03001234567"})", "New Customer",
                    Tone::accent, "Imran Qureshi (03001234567)"},
        SummaryCase{"khata_settle", "k", R"({"amount":2500.75})", "Khata Settlement", Tone::success,
                    "Settled Rs 2500.75 on house credit"},
        SummaryCase{"menu_toggle_86", "k", R"({"menu_id":101})", "Item 86", Tone::danger, "Catalog item #101 toggled"},
        SummaryCase{"customer_update", "k", R"({"telephone":"0300","id":501,"first_name":"Imran","email":"x"})",
                    "customer_update", Tone::secondary, "Payload: telephone, id, first_name"}));

struct BadgeCase {
    const char* status;
    // Shows up in the text of a failed row alone: 3 gives "Retry 3", while a dead letter with 5
    // reads just "Dead Letter".
    int retryCount;
    OutboxStatusBadge expected;
};

class OutboxStatusBadges : public ::testing::TestWithParam<BadgeCase> { };

TEST_P(OutboxStatusBadges, ReadTheRowsStatus)
{
    EXPECT_EQ(OutboxRowPresentation::statusBadgeOf(QString::fromLatin1(GetParam().status), GetParam().retryCount),
              GetParam().expected);
}

// The last row has a status the table of badges does not know: it is shown in capitals, without an
// icon and in the neutral tone, so it stays visible.
INSTANTIATE_TEST_SUITE_P(
    Statuses, OutboxStatusBadges,
    ::testing::Values(BadgeCase{"synced", 0, {"Synced", QStringLiteral("check_circle"), Tone::success}},
                      BadgeCase{"syncing", 0, {"Syncing", QStringLiteral("sync"), Tone::primary}},
                      BadgeCase{"pending", 0, {"Pending", QStringLiteral("schedule"), Tone::warning}},
                      BadgeCase{"failed", 3, {"Retry 3", QStringLiteral("replay"), Tone::danger}},
                      BadgeCase{"dead_letter", 5, {"Dead Letter", QStringLiteral("cancel"), Tone::danger}},
                      BadgeCase{"canceled", 0, {"Canceled", QStringLiteral("block"), Tone::neutral}},
                      BadgeCase{"parked", 0, {"PARKED", std::nullopt, Tone::neutral}}));

TEST(OutboxRowPresentationTest, OnlyAFailedRowHasADangerBorderAndAnyErrorIsShown)
{
    OutboxItem item;
    item.actionType = QStringLiteral("order_create");
    item.status = QStringLiteral("pending");
    // The row is pending, not failed, and its error must still be shown: a held row explains
    // itself without looking like a failure.
    item.errorMessage = QStringLiteral("Held: the order's shift is not numbered yet");
    item.createdAt = QDateTime(QDate(2025, 3, 9), QTime(9, 5, 7));

    const OutboxRowPresentation pending = OutboxRowPresentation::of(item);
    EXPECT_EQ(pending.errorText, item.errorMessage);
    EXPECT_FALSE(pending.hasDangerBorder);
    // Hours, minutes and seconds are padded to two digits, so 9:05:07 reads "09:05:07".
    EXPECT_EQ(pending.timeText, QStringLiteral("09:05:07"));

    // The item and its error stay the same and the status alone changes, so the border is shown to
    // follow the status and not the error.
    item.status = QStringLiteral("failed");
    EXPECT_TRUE(OutboxRowPresentation::of(item).hasDangerBorder);
}

} // namespace
