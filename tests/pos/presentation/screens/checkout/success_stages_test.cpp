/*
 * Checks what the cashier sees after a sale or a kitchen order is placed: titles, badges, money
 * lines, print results and the countdown to the next order. A manual clock drives the countdown,
 * so seconds pass only when a test moves them. The controllers take their print action as a
 * callable, and the coroutines here supply its success, failure or exception. A stage's countdown
 * begins with `firstFrame()`, so tests of the timed labels call that first.
 */
#include "pos/presentation/screens/checkout/auto_clear_countdown.h"
#include "pos/presentation/screens/checkout/checkout_success_controller.h"
#include "pos/presentation/screens/checkout/kitchen_success_controller.h"

#include "support/await.h"
#include "support/manual_clock.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

namespace {

DiscoveredPrinter kitchenPrinter()
{
    DiscoveredPrinter printer;
    printer.id = QStringLiteral("kitchen");
    printer.name = QStringLiteral("Kitchen");
    return printer;
}

QCoro::Task<PrintDispatchResult> answer(bool isSuccess)
{
    if (isSuccess) {
        co_return PrintDispatchResult::success(QStringLiteral("Kitchen"), kitchenPrinter(), QByteArray("x"),
                                               PrinterRoleSlot::kitchen);
    }
    co_return PrintDispatchResult::failure(QStringLiteral("Connection refused"), PrinterRoleSlot::kitchen);
}

// The unreachable `co_return` is what makes this a coroutine. The exception is therefore stored in
// the task and comes out when the task is awaited; in a plain function it would leave the call
// itself.
QCoro::Task<PrintDispatchResult> failing()
{
    throw std::runtime_error("document could not be built");
    co_return co_await answer(false);
}

// Subtotal and total are the same, so the sale has no discount, tax or fee until a test sets one.
CheckoutResult sale(double tendered, double total, double change)
{
    CheckoutResult result;
    result.orderId = 1042;
    result.orderNumber = QStringLiteral("INV-1042");
    result.subtotal = total;
    result.total = total;
    result.paymentMethod = QStringLiteral("cash");
    result.amountTendered = tendered;
    result.changeDue = change;
    return result;
}

} // namespace

TEST(AutoClearCountdown, CountsDownToTheNewOrderAndAPrintStopsItForGood)
{
    test::ManualClock clock(QDateTime(QDate(2025, 3, 9), QTime(10, 5)));
    // With a delay of 3 the start shows 3, the next two seconds show 2 and 1, and the third
    // expires while the display stays at 1. A delay of 0 expires at once and shows no number. A
    // missing or negative delay neither shows a number nor expires.
    const struct {
        std::optional<int> delay;
        std::vector<std::optional<int>> shown; // after start and each second
        int expiredAfter;                      // seconds; -1 never
    } cases[] = {
        {3, {3, 2, 1, 1}, 3},
        {0, {std::nullopt, std::nullopt}, 0},
        {std::nullopt, {std::nullopt, std::nullopt}, -1},
        {-2, {std::nullopt, std::nullopt}, -1},
    };
    for (const auto& testCase : cases) {
        AutoClearCountdown countdown(testCase.delay, clock);
        int expiredAt = -1;
        int elapsed = 0;
        // Connected before `start()`, because a delay of 0 expires during that call, while
        // `elapsed` is still 0.
        QObject::connect(&countdown, &AutoClearCountdown::expired, [&] { expiredAt = elapsed; });
        countdown.start();
        std::vector<std::optional<int>> shown{countdown.secondsRemaining()};
        for (size_t second = 1; second < testCase.shown.size(); ++second) {
            // Raised before the clock moves, so that an expiry during the move is noted under the
            // second being reached.
            ++elapsed;
            clock.advanceMs(1000);
            shown.push_back(countdown.secondsRemaining());
        }
        // The value -99 marks the case without a delay in a failure message.
        EXPECT_EQ(shown, testCase.shown) << testCase.delay.value_or(-99);
        EXPECT_EQ(expiredAt, testCase.expiredAfter) << testCase.delay.value_or(-99);
    }

    AutoClearCountdown paused(10, clock);
    bool hasExpired = false;
    QObject::connect(&paused, &AutoClearCountdown::expired, [&] { hasExpired = true; });
    paused.start();
    // Four of the ten seconds have run when the pause comes; the minute after it would be more
    // than enough to expire.
    clock.advanceMs(4000);
    paused.pause();
    EXPECT_EQ(paused.secondsRemaining(), std::nullopt);
    clock.advanceMs(60000);
    EXPECT_FALSE(hasExpired);
}

TEST(KitchenSuccessController, TitlesAndBadgesReadAsTheKitchenExpects)
{
    // An order number is trimmed and gets one "#", even if it brings its own. A missing or blank
    // number falls back to the order id, and an id of 0 then reads "#OFFLINE".
    const struct {
        std::optional<QString> number;
        qint64 orderId;
        const char* title;
    } cases[] = {
        {QStringLiteral("A12"), 0, "#A12"}, {QStringLiteral("  #A12 "), 0, "#A12"}, {std::nullopt, 0, "#OFFLINE"},
        {std::nullopt, 57, "#57"},          {QStringLiteral("  "), 57, "#57"},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(KitchenSuccessController::effectiveOrderTitle(testCase.number, testCase.orderId),
                  QString::fromLatin1(testCase.title));
    }
    test::ManualClock clock(QDateTime(QDate(2025, 3, 9), QTime(10, 5)));
    // The round is 2 and the item count 1, which gives the singular "1 ITEM"; a count of 0 below
    // takes the plural. An empty table name gives no badge at all.
    KitchenSuccessController one(
        {57, std::nullopt, 2, 1, QString()}, std::nullopt, clock, [] { return answer(true); }, [] {});
    EXPECT_EQ(one.title(), QStringLiteral("Order #57 Sent to Kitchen"));
    EXPECT_EQ(one.roundBadge(), QStringLiteral("ROUND 2 FIRED"));
    EXPECT_EQ(one.itemsBadge(), QStringLiteral("1 ITEM"));
    EXPECT_EQ(one.tableBadge(), std::nullopt);
    KitchenSuccessController none(
        {57, std::nullopt, 1, 0, QStringLiteral("T4")}, std::nullopt, clock, [] { return answer(true); }, [] {});
    EXPECT_EQ(none.itemsBadge(), QStringLiteral("0 ITEMS"));
    EXPECT_EQ(none.tableBadge(), QStringLiteral("TABLE T4"));
}

TEST(KitchenSuccessController, OnlyASuccessfulPrintCountsAsPrinted)
{
    test::ManualClock clock(QDateTime(QDate(2025, 3, 9), QTime(10, 5)));
    bool isSuccess = false;
    int newOrders = 0;
    // The print callable reads `isSuccess` by reference, so one stage can first fail and later
    // succeed.
    KitchenSuccessController stage(
        {57, std::nullopt, 1, 3, QString()}, 10, clock, [&isSuccess] { return answer(isSuccess); },
        [&newOrders] { ++newOrders; });
    stage.firstFrame();
    EXPECT_EQ(stage.startNewOrderLabel(), QStringLiteral("Start New Order (10s)"));
    EXPECT_EQ(stage.countdownLine(), QStringLiteral("Auto-clearing in 10s..."));

    EXPECT_FALSE(test::await(stage.printTokens()));
    EXPECT_EQ(stage.printLabel(), QStringLiteral("Print Kitchen Tokens"));
    EXPECT_EQ(stage.startNewOrderLabel(), QStringLiteral("Start New Order")) << "a print stops the countdown";
    // Thirty seconds is well past the ten-second delay, so a countdown still running would have
    // started a new order.
    clock.advanceMs(30000);
    EXPECT_EQ(newOrders, 0);

    isSuccess = true;
    EXPECT_TRUE(test::await(stage.printTokens()));
    EXPECT_EQ(stage.printLabel(), QStringLiteral("Kitchen Tokens Printed"));

    KitchenSuccessController throwing(
        {57, std::nullopt, 1, 3, QString()}, std::nullopt, clock, [] { return failing(); }, [] {});
    // An exception reaches the caller, unlike a failed result, which is returned as false.
    EXPECT_THROW(test::await(throwing.printTokens()), std::runtime_error);
    EXPECT_FALSE(throwing.state().isPrinting) << "the busy flag is cleared when the print throws";
}

TEST(CheckoutSuccessController, ShowsTheChangeAndOnlyTheFiguresThereAre)
{
    test::ManualClock clock(QDateTime(QDate(2025, 3, 9), QTime(10, 5)));
    CheckoutSuccessController withChange(
        sale(1000, 850, 150), std::nullopt, clock, [](PrintOrderType) { return answer(true); }, [] {});
    EXPECT_TRUE(withChange.showsChange());
    EXPECT_EQ(withChange.changeText(), QStringLiteral("Rs. 150.00"));
    EXPECT_EQ(withChange.tenderedLine(), QStringLiteral("Tendered: Rs. 1,000.00 • Net: Rs. 850.00"));
    EXPECT_EQ(withChange.headline(), QStringLiteral("Order #1042 Placed"));
    const QList<SummaryRow> plain = withChange.summaryRows();
    // A plain sale has three rows. The discount, tax and fee of the next sale add one each, which
    // makes six.
    ASSERT_EQ(plain.size(), 3);
    EXPECT_EQ(plain.front(), (SummaryRow{QStringLiteral("Invoice Number"), QStringLiteral("INV-1042")}));
    EXPECT_EQ(plain.back(), (SummaryRow{QStringLiteral("Total Settled"), QStringLiteral("Rs. 850.00"), true}));

    CheckoutResult full = sale(900, 900, 0);
    full.discountAmount = 100;
    full.taxAmount = 80;
    full.posFee = 1;
    CheckoutSuccessController exact(
        full, 10, clock, [](PrintOrderType) { return answer(false); }, [] {});
    EXPECT_FALSE(exact.showsChange());
    EXPECT_EQ(exact.summaryRows().size(), 6);
    EXPECT_EQ(exact.summaryRows().at(2),
              (SummaryRow{QStringLiteral("Discount"), QStringLiteral("- Rs. 100.00"), false, true}));
    exact.firstFrame();
    clock.advanceMs(4000);
    // Four of the ten seconds are gone, which leaves 6.
    EXPECT_EQ(exact.startNewOrderLabel(), QStringLiteral("Start New Order (6s)"));
    EXPECT_EQ(test::await(exact.printDocument(PrintOrderType::receipt)), std::nullopt) << "a failure shows nothing";
    // Even a failed print ends the countdown, so the seconds disappear from the label.
    EXPECT_EQ(exact.startNewOrderLabel(), QStringLiteral("Start New Order"));
}
