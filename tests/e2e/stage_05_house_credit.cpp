#include "capture_printers/escpos_reader.h"
#include "e2e/counter_moves.h"
#include "e2e/day.h"
#include "e2e/house_credit_moves.h"
#include "e2e/seed_menu.h"
#include "e2e/stages.h"

#include "support/qstring_printer.h"

#include <QAbstractItemView>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <utility>

namespace e2e {

namespace {

// From this charge up the customer approves on WhatsApp.
constexpr double customerApprovalThreshold = 3000;
constexpr int lemonadesPastTheLimit = 2;
constexpr double debtPaidInCash = 1000;

const QString withinLimitBadge = QStringLiteral("HOUSE CREDIT AUTHORIZED");
const QString overLimitBadge = QStringLiteral("EXCEEDS CREDIT LIMIT (PIN OVERRIDE)");
const QString overrideRefused = QStringLiteral("Manager authorization required to override credit limit.");

// The house-credit tender shows Imran with what he owes and has left.
void expectImranOwes(Day& day, double owed, double creditLimit)
{
    day.waitUntil([&day] { return day.textOf(QStringLiteral("khataCustomerName")) == imranName; },
                  QStringLiteral("Imran on the house-credit tender"));
    EXPECT_EQ(day.textOf(QStringLiteral("khataDebt")), seed::rupees(owed));
    EXPECT_EQ(day.textOf(QStringLiteral("khataAvailable")), seed::rupees(std::max(0.0, creditLimit - owed)));
}

// The success stage's order, its receipt (no drawer: no cash changed hands)
// and the back end's record of it as a paid house-credit sale.
void checkSettled(Day& day, Sale& sale)
{
    day.waitFor(QStringLiteral("checkoutSuccessStage"));
    sale.orderId = shownOrderId(day, QStringLiteral("successHeadline"));
    day.ledger().recordSale(sale);

    const EscPosReader::PrintedJob job = EscPosReader::read(day.nextPrintout(day.cashierPrinter()));
    const QString printed = job.lines.join(u'\n');
    EXPECT_FALSE(job.kicksDrawer()) << "a house-credit sale leaves the drawer shut";
    const QStringList mode = job.lines.filter(QStringLiteral("Payment Mode:"));
    ASSERT_EQ(mode.size(), 1) << printed.toStdString();
    EXPECT_TRUE(mode.first().endsWith(QStringLiteral("KHATA"))) << mode.first().toStdString();
    EXPECT_EQ(job.lines.filter(QStringLiteral("Customer:")).filter(imranName).size(), 1) << printed.toStdString();
    const QStringList total = job.lines.filter(QStringLiteral("TOTAL DUE:"));
    ASSERT_EQ(total.size(), 1) << printed.toStdString();
    EXPECT_TRUE(total.first().endsWith(seed::rupees(sale.total()))) << printed.toStdString();
    EXPECT_TRUE(job.lines.filter(QStringLiteral("Amount Tendered:")).isEmpty()) << printed.toStdString();

    const Json order = day.backendGet(QStringLiteral("/orders/%1").arg(sale.orderId));
    EXPECT_EQ(order.value("payment_status", ""), "paid") << order.dump();
    EXPECT_EQ(order.value("payment_method", ""), "khata") << order.dump();
    EXPECT_DOUBLE_EQ(order.value("total", 0.0), sale.total()) << order.dump();
    day.tap(QStringLiteral("startNewOrderButton"));
}

// Chicken Karahi in its Full size: over the approval threshold, within the
// credit Imran has left. Attached from the checkout, as a cashier who
// chose house credit first would.
Sale saleTheCustomerApproves(Day& day, double owed, double creditLimit)
{
    day.tap(QStringLiteral("orderType_pickup"));
    ringUpWithOptions(day, QStringLiteral("Chicken Karahi"), {QStringLiteral("201_1002"), QStringLiteral("202_1005")});
    openCreditTender(day);
    day.tap(QStringLiteral("selectCustomerButton"));
    attachImran(day);
    expectImranOwes(day, owed, creditLimit);

    Sale sale = creditSale(QStringLiteral("karahi on credit"), seed::chickenKarahi + seed::fullSize);
    EXPECT_GE(sale.total(), customerApprovalThreshold);
    EXPECT_LE(owed + sale.total(), creditLimit);
    EXPECT_EQ(day.textOf(QStringLiteral("checkoutTotalPayable")), seed::rupees(sale.total()));
    EXPECT_EQ(day.textOf(QStringLiteral("khataCreditBadge")), withinLimitBadge);
    day.tap(QStringLiteral("settleButton"));

    // The back end approves on the third poll; nothing is tapped meanwhile.
    day.waitFor(QStringLiteral("customerKhataOtpDialog"));
    EXPECT_TRUE(day.textOf(QStringLiteral("otpCustomer")).startsWith(imranName))
        << day.textOf(QStringLiteral("otpCustomer")).toStdString();
    day.waitFor(QStringLiteral("otpCountdown"));
    day.screenshot(QStringLiteral("stage-05-customer-approval.png"));
    day.waitUntilGone(QStringLiteral("customerKhataOtpDialog"));
    checkSettled(day, sale);
    return sale;
}

// Two lemonades: under the approval threshold but past what Imran has left,
// so Settle is refused until the manager overrides the limit. Attached from
// the ticket this time, which reads his balance anew.
Sale saleTheManagerOverrides(Day& day, double owed, double creditLimit)
{
    day.tap(QStringLiteral("orderType_pickup"));
    for (int lemonade = 0; lemonade < lemonadesPastTheLimit; ++lemonade) {
        day.tapTile(QStringLiteral("Mint Lemonade"));
    }
    day.tap(QStringLiteral("cartCustomerChip"));
    attachImran(day);
    openCreditTender(day);
    expectImranOwes(day, owed, creditLimit);

    Sale sale = creditSale(QStringLiteral("lemonades over the limit"), lemonadesPastTheLimit * seed::mintLemonade);
    EXPECT_LT(sale.total(), customerApprovalThreshold);
    EXPECT_GT(owed + sale.total(), creditLimit);
    EXPECT_EQ(day.textOf(QStringLiteral("khataCreditBadge")), overLimitBadge);

    day.tap(QStringLiteral("settleButton"));
    day.waitFor(QStringLiteral("managerPinDialog"));
    day.tap(QStringLiteral("managerPinCancelButton"));
    day.waitUntilGone(QStringLiteral("managerPinDialog"));
    day.waitUntil([&day] { return day.textOf(QStringLiteral("checkoutError")) == overrideRefused; },
                  QStringLiteral("the refusal under Settle"));
    EXPECT_TRUE(day.find(QStringLiteral("checkoutStage")) != nullptr) << "a refused sale stays at the checkout";

    day.tap(QStringLiteral("settleButton"));
    typeManagerPin(day, QString::fromLatin1(seed::managerPin));
    checkSettled(day, sale);
    return sale;
}

// Imran's passbook in the customer hub: what he owes, and its newest entry.
void expectPassbook(Day& day, double owed, const QString& newestEntry)
{
    day.tap(QStringLiteral("cartCustomerChip"));
    day.waitFor(QStringLiteral("customerHubSheet"));
    searchImran(day);
    day.tapIn(QStringLiteral("customerTile_%1").arg(imranId), QStringLiteral("customerPassbook"));
    day.waitUntil([&day, owed] { return day.textOf(QStringLiteral("ledgerBalance")) == seed::rupees(owed); },
                  QStringLiteral("the passbook to show ") + seed::rupees(owed) + QStringLiteral(" owed"));
    const auto* entries = qobject_cast<QAbstractItemView*>(day.waitFor(QStringLiteral("ledgerEntries")));
    ASSERT_NE(entries, nullptr);
    day.waitUntil([entries] { return entries->model()->rowCount() > 0; }, QStringLiteral("the passbook's entries"));
    EXPECT_EQ(entries->model()->index(0, 0).data().toString(), newestEntry);
    day.screenshot(QStringLiteral("stage-05-passbook-after-void.png"));
    day.tap(QStringLiteral("customerHubClose"));
    day.waitUntilGone(QStringLiteral("customerHubSheet"));
}

// The lemonades voided: the back end gives Imran their charge back, with its
// reversal newest in his ledger, and the register's passbook shows both.
void voidTheOverriddenSale(Day& day, const Sale& sale, double owedBefore)
{
    openInOrdersHub(day, sale.orderId);
    voidShownOrder(day, sale.orderId, [&day] { typeManagerPin(day, QString::fromLatin1(seed::managerPin)); });
    leaveOrdersHub(day);

    const double owed = DayLedger::round2(owedBefore - sale.total());
    EXPECT_DOUBLE_EQ(imranOnTheBackEnd(day).value("current_tab_balance", 0.0), owed);
    const Json entries = imransLedgerOnTheBackEnd(day);
    ASSERT_FALSE(entries.empty());
    const Json& reversal = entries.at(0);
    EXPECT_EQ(reversal.value("type", ""), "refund_credit") << reversal.dump();
    EXPECT_EQ(reversal.value("order_id", qint64(0)), sale.orderId) << reversal.dump();
    EXPECT_DOUBLE_EQ(reversal.value("amount", 0.0), sale.total()) << reversal.dump();
    expectPassbook(day, owed, QStringLiteral("Void of order #%1").arg(sale.orderId));
}

// Part of Imran's debt paid in cash at the counter: the back end takes it off
// his balance and counts the cash, with the tax on top, into the shift's till.
void settlePartOfTheDebtInCash(Day& day, double owedBefore)
{
    settleImransDebtInCash(day, debtPaidInCash);
    EXPECT_DOUBLE_EQ(imranOnTheBackEnd(day).value("current_tab_balance", 0.0),
                     DayLedger::round2(owedBefore - debtPaidInCash));
    const Json shift = day.backendGet(QStringLiteral("/shifts/current")).value("shift", Json::object());
    EXPECT_DOUBLE_EQ(shift.value("tab_settlements_cash", 0.0), day.ledger().debtSettledInCash()) << shift.dump();
}

} // namespace

void houseCreditSales(Day& day)
{
    const Json before = imranOnTheBackEnd(day);
    const double owedBefore = before.value("current_tab_balance", 0.0);
    const double creditLimit = before.value("credit_limit", 0.0);

    const Sale approved = saleTheCustomerApproves(day, owedBefore, creditLimit);
    const double owedBetween = DayLedger::round2(owedBefore + approved.total());
    const Sale overridden = saleTheManagerOverrides(day, owedBetween, creditLimit);

    const double owedAfter = DayLedger::round2(owedBetween + overridden.total());

    // Each sale charged once, the refused attempt not at all.
    EXPECT_DOUBLE_EQ(imranOnTheBackEnd(day).value("current_tab_balance", 0.0), owedAfter);
    const Json entries = imransLedgerOnTheBackEnd(day);
    ASSERT_GE(entries.size(), 2U) << entries.dump();
    for (const auto& [index, sale] : {std::pair(0, &overridden), std::pair(1, &approved)}) {
        const Json& entry = entries.at(index);
        EXPECT_EQ(entry.value("type", ""), "charge") << entry.dump();
        EXPECT_EQ(entry.value("order_id", qint64(0)), sale->orderId) << entry.dump();
        EXPECT_DOUBLE_EQ(entry.value("amount", 0.0), sale->total()) << entry.dump();
    }
    for (std::size_t older = 2; older < entries.size(); ++older) {
        const qint64 orderId = entries.at(older).value("order_id", qint64(0));
        EXPECT_TRUE(orderId != approved.orderId && orderId != overridden.orderId)
            << "a sale charged twice: " << entries.dump();
    }
    voidTheOverriddenSale(day, overridden, owedAfter);
    settlePartOfTheDebtInCash(day, owedBetween);
}

} // namespace e2e
