/*
 * Settles the open table tab in cash and checks the receipt and the back end's order against the
 * ledger's own sum. The order id and the amounts come from the ledger, so the table's rounds must
 * have been fired and recorded first.
 */
#include "capture_printers/escpos_reader.h"
#include "e2e/counter_moves.h"
#include "e2e/day.h"
#include "e2e/seed_menu.h"
#include "e2e/stages.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <utility>

namespace e2e {

namespace {

// Must cover the bill: the tab's 4210 with 16% tax is 4883.60, which leaves 116.40 in change.
constexpr double cashHandedOver = 5000;

} // namespace

void settleTheTableByCash(Day& day)
{
    const qint64 orderId = day.ledger().tabOrderId(tableSeven);
    recallToRegister(day, orderId);
    day.tap(QStringLiteral("cartSettle"));
    day.waitFor(QStringLiteral("checkoutStage"));
    // The ledger works out the sale before the payment, because payInCash needs it.
    const Sale sale = day.ledger().settleTab(tableSeven, Tender::cash, seed::cashTaxRate, cashHandedOver);
    payInCash(day, sale);
    const QByteArray receipt = day.nextPrintout(day.cashierPrinter());
    const EscPosReader::PrintedJob job = EscPosReader::read(receipt);
    EXPECT_TRUE(job.kicksDrawer()) << "a cash sale opens the drawer";
    const QStringList& lines = job.lines;
    // Every line of both rounds, with its options and note.
    for (const char* printed : {"Chicken Karahi", "+ Full", "+ Hot", "Note: no coriander", "Seekh Kebab", "+ Raita",
                                "Roti", "Mint Lemonade"}) {
        // Exactly one line: none means an item or option was lost between the rounds, two that it
        // was printed twice.
        EXPECT_EQ(lines.filter(QString::fromLatin1(printed)).size(), 1) << printed << "\n"
                                                                        << lines.join(u'\n').toStdString();
    }
    for (const auto& [caption, amount] : {std::pair(QStringLiteral("TOTAL DUE:"), sale.total()),
                                          std::pair(QStringLiteral("CHANGE DUE:"), sale.change())}) {
        const QStringList printedLine = lines.filter(caption);
        // Stops here unless one line was found, as first() on an empty list is undefined.
        ASSERT_EQ(printedLine.size(), 1) << lines.join(u'\n').toStdString();
        // The "Rs. " prefix is part of the match, so a longer number with the same ending fails.
        EXPECT_TRUE(printedLine.first().endsWith(seed::rupees(amount))) << printedLine.first().toStdString();
    }

    const Json order = day.backendGet(QStringLiteral("/orders/%1").arg(orderId));
    EXPECT_EQ(order.value("payment_status", ""), "paid") << order.dump();
    EXPECT_EQ(order.value("payment_method", ""), "cash") << order.dump();
    EXPECT_DOUBLE_EQ(order.value("total", 0.0), sale.total()) << order.dump();
    day.tap(QStringLiteral("startNewOrderButton"));
}

} // namespace e2e
