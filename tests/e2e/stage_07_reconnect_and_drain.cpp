/*
 * Brings the register back online, lets what was rung up offline drain, and compares the test's
 * ledger with the back end and with the orders hub. The first check swaps each offline sale's
 * negative number in the ledger for the back end's own. The later checks look orders up by that
 * number, so it has to run first, and the stage stops if it fails fatally.
 */
#include "e2e/counter_moves.h"
#include "e2e/day.h"
#include "e2e/house_credit_moves.h"
#include "e2e/offline_moves.h"
#include "e2e/stages.h"

#include "support/qstring_printer.h"

#include <QAbstractItemView>
#include <QSet>

#include <gtest/gtest.h>

namespace e2e {

namespace {

void expectEachClientKeyOnce(const Json& orders)
{
    QSet<QString> keys;
    for (const Json& order : orders) {
        const QString key = QString::fromStdString(order.value("client_uuid", std::string()));
        // Orders without a client key are passed over; otherwise two of them would look like one
        // key held twice.
        if (!key.isEmpty()) {
            EXPECT_FALSE(keys.contains(key)) << "the back end holds " << key.toStdString() << " twice";
            keys.insert(key);
        }
    }
}

// The back end holds each sale rung up offline once, with its total, its void
// or its refund; the ledger goes by the back end's numbers from here on.
void expectTheBackEndHoldsTheOutage(Day& day)
{
    const Json orders = day.backendGet(QStringLiteral("/orders")).at("orders");
    expectEachClientKeyOnce(orders);
    // Held by value, because renumber() below changes the ledger while the loop runs; each copied
    // sale keeps its old number to be looked up by.
    const QList<Sale> sales = day.ledger().sales();
    for (const Sale& sale : sales) {
        if (sale.orderId >= 0) {
            continue;
        }
        // The total is what ties a sale to its order here, so two orders with the same total would
        // fail the count of one just as a sale sent twice would.
        const QList<Json> held = ordersTotalling(orders, sale.total());
        ASSERT_EQ(held.size(), 1) << sale.label.toStdString() << " totalling " << sale.total() << ":\n"
                                  << orders.dump();
        const Json& order = held.first();
        EXPECT_EQ(order.value("payment_method", ""), sale.tender == Tender::cash ? "cash" : "khata") << order.dump();
        const qint64 orderId = order.value("order_id", qint64{0});
        // A missing order_id reads as 0 and stops here, before the ledger takes it as a number.
        ASSERT_GT(orderId, 0) << order.dump();
        day.ledger().renumber(sale.orderId, orderId);
    }
}

// Each offline sale's total, void and refund, as the back end keeps them.
void expectStatuses(Day& day)
{
    const QList<Sale> sales = day.ledger().sales();
    for (const Sale& sale : sales) {
        // The sales are renumbered by now, so the label, not the sign of the number, tells which
        // were made offline.
        if (!sale.label.startsWith(QStringLiteral("#OFFLINE"))) {
            continue;
        }
        const Json order = day.backendGet(QStringLiteral("/orders/%1").arg(sale.orderId));
        EXPECT_DOUBLE_EQ(order.value("total", 0.0), sale.total()) << order.dump();
        const double refunded = day.ledger().refundedOn(sale.orderId);
        // The void is asked about first: a sale refunded and then voided must read voided, while
        // its refunded amount is still compared below.
        const char* status = day.ledger().isVoided(sale.orderId) ? "voided"
            : refunded > 0                                       ? "partially_refunded"
                                                                 : "paid";
        EXPECT_EQ(order.value("payment_status", ""), status) << order.dump();
        EXPECT_DOUBLE_EQ(order.value("refunded_amount", 0.0), refunded) << order.dump();
    }
}

// The hub lists the shift's orders once each, every one by the back end's number.
void expectTheHubListsEachOrderOnce(Day& day)
{
    const Json current = day.backendGet(QStringLiteral("/shifts/current"));
    const qint64 shiftId = current.at("shift").value("id", qint64{0});
    const Json shiftOrders = day.backendGet(QStringLiteral("/orders?shift_id=%1").arg(shiftId)).at("orders");

    day.tap(QStringLiteral("registerOrdersChip"));
    day.waitFor(QStringLiteral("ordersScreen"));
    // An empty search leaves no filter on the list, so its row count can be held against the whole
    // shift.
    day.type(QStringLiteral("ordersSearchField"), QString());
    auto* list = qobject_cast<QAbstractItemView*>(day.waitFor(QStringLiteral("ordersList")));
    ASSERT_NE(list, nullptr);
    const int expected = static_cast<int>(shiftOrders.size());
    day.waitUntil([list, expected] { return list->model() != nullptr && list->model()->rowCount() == expected; },
                  QStringLiteral("the hub to list the shift's %1 orders").arg(expected));
    // The row count alone would miss a double that hides a gap: five rows with one order shown
    // twice give only four distinct texts.
    QSet<QString> keys;
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        keys.insert(list->model()->index(row, 0).data().toString());
    }
    EXPECT_EQ(keys.size(), expected) << "an order is listed twice";
    // A row still carrying its offline label would match this search, so the list has to run
    // empty.
    day.type(QStringLiteral("ordersSearchField"), QStringLiteral("offline"));
    day.waitUntil([list] { return list->model()->rowCount() == 0; },
                  QStringLiteral("no order left without the back end's number"));
    leaveOrdersHub(day);

    const QList<Sale> sales = day.ledger().sales();
    for (const Sale& sale : sales) {
        if (sale.label.startsWith(QStringLiteral("#OFFLINE"))) {
            openInOrdersHub(day, sale.orderId);
            leaveOrdersHub(day);
        }
    }
}

// The sale on credit rung up offline is charged to Imran once, and the back
// end's till counts every debt paid in cash, those paid offline too.
void expectTheBackEndKeepsTheHouseCredit(Day& day)
{
    const QList<Sale> sales = day.ledger().sales();
    for (const Sale& sale : sales) {
        if (sale.tender != Tender::houseCredit || !sale.label.startsWith(QStringLiteral("#OFFLINE"))) {
            continue;
        }
        int charges = 0;
        for (const Json& entry : imransLedgerOnTheBackEnd(day)) {
            if (entry.value("type", "") == "charge" && entry.value("order_id", qint64{0}) == sale.orderId) {
                ++charges;
                EXPECT_DOUBLE_EQ(entry.value("amount", 0.0), sale.total()) << entry.dump();
            }
        }
        // Counted outside the loop, so a sale with no charge at all fails as well as one charged
        // twice.
        EXPECT_EQ(charges, 1) << sale.label.toStdString() << " is charged " << charges << " times";
    }
    const Json shift = day.backendGet(QStringLiteral("/shifts/current")).value("shift", Json::object());
    EXPECT_DOUBLE_EQ(shift.value("tab_settlements_cash", 0.0), day.ledger().debtSettledInCash()) << shift.dump();
}

} // namespace

void reconnectAndDrain(Day& day)
{
    reconnectAndWaitForTheDrain(day);

    expectTheBackEndHoldsTheOutage(day);
    if (::testing::Test::HasFatalFailure()) {
        return;
    }
    expectStatuses(day);
    expectTheBackEndKeepsTheHouseCredit(day);
    expectTheHubListsEachOrderOnce(day);
}

} // namespace e2e
