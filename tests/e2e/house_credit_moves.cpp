/*
 * Drives the customer hub for the seed's house-credit customer and reads his account back from the
 * back end. Attaching him and settling his debt both go through one search, which must have
 * answered before his tile is tapped. Debt settled in cash is checked on the screen and on the
 * slip, then entered in the day's ledger, while a credit sale is only built here and left for the
 * caller to record.
 */
#include "e2e/house_credit_moves.h"

#include "capture_printers/escpos_reader.h"
#include "e2e/day.h"
#include "e2e/printouts.h"
#include "e2e/seed_menu.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace e2e {

namespace {

const QString imranPhone = QStringLiteral("03001234567");

// The customer tiles the hub lists now.
QStringList listedCustomers(Day& day)
{
    // The pattern is anchored at both ends, so a widget whose name merely begins like a tile's is
    // passed over. Hidden tiles are skipped, since a tile can exist without showing.
    QStringList listed;
    for (const QWidget* tile :
         day.window().findChildren<QWidget*>(QRegularExpression(QStringLiteral("^customerTile_\\d+$")))) {
        if (tile->isVisible()) {
            listed.append(tile->objectName());
        }
    }
    return listed;
}

QString imransTile()
{
    return QStringLiteral("customerTile_%1").arg(imranId);
}

} // namespace

Json imranOnTheBackEnd(Day& day)
{
    // An answer without "customer" gives an empty object, so a caller's check fails on the missing
    // field.
    return day.backendGet(QStringLiteral("/customers/%1").arg(imranId)).value("customer", Json::object());
}

Json imransLedgerOnTheBackEnd(Day& day)
{
    return day.backendGet(QStringLiteral("/customers/%1/khata/ledger").arg(imranId)).value("entries", Json::array());
}

// Waits until the hub lists Imran alone: the search answered. A cashier who
// tapped his tile in the list shown before it would leave the search running,
// to meet whatever the day does next.
void searchImran(Day& day)
{
    day.type(QStringLiteral("customerSearchField"), imranPhone);
    const QStringList imranAlone{imransTile()};
    // The lists must be equal, not merely contain his tile: the unfiltered list may show him too,
    // among others.
    day.waitUntil([&day, &imranAlone] { return listedCustomers(day) == imranAlone; },
                  QStringLiteral("the hub to list Imran alone"));
}

void attachImran(Day& day)
{
    day.waitFor(QStringLiteral("customerHubSheet"));
    searchImran(day);
    day.tapIn(imransTile(), QStringLiteral("customerAttach"));
    day.waitUntilGone(QStringLiteral("customerHubSheet"));
}

// The order id stays 0 until the caller sets it. The tendered amount is taken last, because
// total() needs the subtotal and tax already in place.
Sale creditSale(const QString& label, double subtotal)
{
    Sale sale;
    sale.label = label;
    sale.tender = Tender::houseCredit;
    sale.subtotal = subtotal;
    sale.tax = DayLedger::taxOn(subtotal, seed::cashTaxRate);
    sale.tendered = sale.total();
    return sale;
}

void openCreditTender(Day& day)
{
    day.tap(QStringLiteral("cartSettle"));
    day.waitFor(QStringLiteral("checkoutStage"));
    day.tap(QStringLiteral("tenderCreditTab"));
}

double settleImransDebtInCash(Day& day, double debt)
{
    // The tax comes on top of the debt: at a rate of 10 percent, a debt of 500 collects 550. The
    // field is given the 500, and the hub, the slip and the ledger are held to the 550.
    const double collected = DayLedger::round2(debt + DayLedger::taxOn(debt, seed::cashTaxRate));
    day.tap(QStringLiteral("cartCustomerChip"));
    day.waitFor(QStringLiteral("customerHubSheet"));
    searchImran(day);
    day.tapIn(imransTile(), QStringLiteral("customerSettle"));
    day.waitFor(QStringLiteral("customerSettle"));
    day.tap(QStringLiteral("settleTender_cash"));
    day.type(QStringLiteral("settleAmountField"), QString::number(debt));
    // Recording waits for the hub to work out the sum from the typed amount.
    day.waitUntil(
        [&day, collected] { return day.textOf(QStringLiteral("settleToCollect")) == seed::rupees(collected); },
        QStringLiteral("the hub to ask for ") + seed::rupees(collected));
    day.tap(QStringLiteral("recordSettlementButton"));
    day.waitFor(QStringLiteral("customerSettleSuccess"));
    // Online or not, the stage and the slip say what the drawer took.
    EXPECT_EQ(day.textOf(QStringLiteral("settleSuccessCollected")), seed::rupees(collected));
    day.tap(QStringLiteral("printReceiptSlipButton"));
    const QStringList slip = EscPosReader::read(day.nextPrintout(day.cashierPrinter())).lines;
    // printedRow gives an empty string when the caption is missing or printed twice, so either
    // case fails here too.
    EXPECT_TRUE(printedRow(slip, QStringLiteral("TOTAL COLLECTED:")).endsWith(seed::rupees(collected)))
        << slip.join(u'\n').toStdString();
    day.ledger().recordDebtSettledInCash(collected);
    day.tap(QStringLiteral("settleDoneButton"));
    day.waitUntilGone(QStringLiteral("customerHubSheet"));
    return collected;
}

} // namespace e2e
