/*
 * Checks the texts and flags that an order's card shows for a given order summary. One
 * parameterised test builds a summary from each row of the table, converts it once and compares
 * the result field by field. The rows cover which status wins, when a net sum appears, and when
 * the phone and the elapsed time are replaced or left out.
 */
#include "pos/presentation/screens/orders/order_card_presentation.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace {

struct CardCase {
    const char* name;
    const char* paymentStatus;
    double total;
    double refunded;
    // No value and an empty string are separate cases: the first leaves the summary's table unset,
    // the second sets it to "". Both must read as DINEIN.
    std::optional<const char*> table;
    const char* telephone;
    const char* elapsed;
    OrderStatusLabel expectedStatus;
    const char* expectedPlace;
    bool expectedStruck;
    std::optional<const char*> expectedNet;
    const char* expectedCustomer;
    const char* expectedTime;
};

// GoogleTest finds this overload by the argument's type and prints the case name in failure
// messages in place of raw bytes.
void PrintTo(const CardCase& card, std::ostream* out)
{
    *out << card.name;
}

class OrderCard : public ::testing::TestWithParam<CardCase> { };

TEST_P(OrderCard, ShowsWhatTheSummarySays)
{
    const CardCase& card = GetParam();
    OrderSummary order;
    order.orderId = 152;
    order.paymentStatus = QString::fromLatin1(card.paymentStatus);
    order.total = card.total;
    order.refundedAmount = card.refunded;
    if (card.table) {
        order.tableNumber = QString::fromLatin1(*card.table);
    }
    order.customerName = QStringLiteral("Ayesha Khan");
    order.telephone = QString::fromLatin1(card.telephone);
    order.elapsedTime = QString::fromLatin1(card.elapsed);
    // Five past two in the afternoon, the source of "02:05 PM" where the elapsed text can't be
    // used.
    order.createdAt = QDateTime(QDate(2025, 3, 9), QTime(14, 5));

    const OrderCardPresentation shown = OrderCardPresentation::of(order);

    EXPECT_EQ(shown.status, card.expectedStatus);
    EXPECT_EQ(shown.placeText, QString::fromLatin1(card.expectedPlace));
    EXPECT_EQ(shown.numberText, QStringLiteral("#152"));
    EXPECT_EQ(shown.isTotalStruck, card.expectedStruck);
    EXPECT_EQ(shown.netText, card.expectedNet ? std::optional(QString::fromUtf8(*card.expectedNet)) : std::nullopt);
    EXPECT_EQ(shown.customerText, QString::fromUtf8(card.expectedCustomer));
    EXPECT_EQ(shown.timeText, QString::fromLatin1(card.expectedTime));
    // Dimming is tied to the voided status, so a fully refunded card is struck through but not
    // dimmed.
    EXPECT_EQ(shown.isDimmed, card.expectedStatus.text == QStringLiteral("VOIDED"));
}

const OrderStatusLabel voided{QStringLiteral("VOIDED"), Tone::neutral};
const OrderStatusLabel refunded{QStringLiteral("REFUNDED"), Tone::danger};
const OrderStatusLabel partial{QStringLiteral("PARTIAL REFUND"), Tone::warning};
const OrderStatusLabel paid{QStringLiteral("PAID"), Tone::success};
const OrderStatusLabel unpaid{QStringLiteral("UNPAID"), Tone::warning};

// Voided wins over a refund of 20, yet the net of 50 - 20 = 30 still shows. A full refund strikes
// the total and shows no net. The last two orders have a total and a refund of 0, so equal sums
// alone must not count as refunded. An empty elapsed text, or one lying in the future, gives way
// to the creation time. A real phone number keeps its spaces; one made of zeros is hidden.
INSTANTIATE_TEST_SUITE_P(
    Cards, OrderCard,
    ::testing::Values(CardCase{"voided whatever its refund", "voided", 50, 20, "4", "", "5 mins ago", voided, "Table 4",
                               true, "Net: Rs. 30.00", "Ayesha Khan", "5 mins ago"},
                      CardCase{"fully refunded", "paid", 50, 50, std::nullopt, "", "5 mins ago", refunded, "DINEIN",
                               true, std::nullopt, "Ayesha Khan", "5 mins ago"},
                      CardCase{"partly refunded", "paid", 50, 20, std::nullopt, "", "5 mins ago", partial, "DINEIN",
                               false, "Net: Rs. 30.00", "Ayesha Khan", "5 mins ago"},
                      CardCase{"paid with a phone", "paid", 50, 0, "", " 0300 1234567 ", "5 mins ago", paid, "DINEIN",
                               false, std::nullopt, "Ayesha Khan •  0300 1234567 ", "5 mins ago"},
                      CardCase{"placeholder phone hidden", "unpaid", 0, 0, std::nullopt, "00000000000", "", unpaid,
                               "DINEIN", false, std::nullopt, "Ayesha Khan", "02:05 PM"},
                      CardCase{"time ahead of ours", "unpaid", 0, 0, std::nullopt, "", "in 3 minutes from now", unpaid,
                               "DINEIN", false, std::nullopt, "Ayesha Khan", "02:05 PM"}));

} // namespace
