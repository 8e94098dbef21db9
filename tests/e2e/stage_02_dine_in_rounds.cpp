/*
 * Sends one dine-in order to the kitchen in two rounds and checks what the printers put out for
 * both. Between the rounds the order is recalled to the register by the id shown after the first,
 * and the second must keep that id. The amounts rung up are added to the ledger's tab for the
 * table, which stays unpaid here and is settled from the ledger later.
 */
#include "capture_printers/escpos_reader.h"
#include "e2e/counter_moves.h"
#include "e2e/day.h"
#include "e2e/seed_menu.h"
#include "e2e/stages.h"

#include <gtest/gtest.h>

namespace e2e {

namespace {

// Whether any printed line holds `text`.
bool printed(const QStringList& lines, const QString& text)
{
    // A match anywhere in a line will do, in either case: "Roti" is found in "2 x ROTI". The
    // docket type is checked with QStringList::contains instead, which needs the whole line to be
    // equal, spaces included.
    return lines.filter(text, Qt::CaseInsensitive).size() > 0;
}

// What the kitchen reads of the table: a dine-in, and where to carry it.
const QString tableSevenDocketType = QStringLiteral("TYPE: DINEIN   TBL: 7");

} // namespace

void fireTwoRoundsForATable(Day& day)
{
    day.tap(QStringLiteral("orderType_dinein"));
    day.tap(QStringLiteral("cartTableChip"));
    day.type(QStringLiteral("tableNumberField"), QStringLiteral("7"));
    day.tap(QStringLiteral("tableNumberSave"));
    // Size is required (Full instead of the default Half), Spice Level is required
    // (Hot), the kebab's Raita is an optional extra.
    ringUpWithOptions(day, QStringLiteral("Chicken Karahi"), {QStringLiteral("201_1002"), QStringLiteral("202_1005")},
                      QStringLiteral("no coriander"));
    ringUpWithOptions(day, QStringLiteral("Seekh Kebab (4 pcs)"), {QStringLiteral("204_2001")});

    EXPECT_EQ(fireRound(day), 1);
    // The id has to be read while the success title is up, since the recall below needs it and so
    // does the ledger's tab.
    const qint64 orderId = shownOrderId(day, QStringLiteral("kitchenSuccessTitle"));
    day.ledger().openTab(tableSeven, orderId);
    // The ledger is told the prices before tax: 1450 + 1300 = 2750 for the karahi, then 950 + 120
    // = 1070 for the kebab. The second round adds 40 + 350 = 390, so the tab ends at 4210.
    day.ledger().addToTab(tableSeven, seed::chickenKarahi + seed::fullSize);
    day.ledger().addToTab(tableSeven, seed::seekhKebab + seed::raita);
    const QStringList first = EscPosReader::read(day.nextPrintout(day.kitchenPrinter())).lines;
    EXPECT_TRUE(printed(first, QStringLiteral("Round: #1"))) << first.join(u'\n').toStdString();
    EXPECT_TRUE(first.contains(tableSevenDocketType)) << first.join(u'\n').toStdString();
    EXPECT_TRUE(printed(first, QStringLiteral("Chicken Karahi"))) << first.join(u'\n').toStdString();
    EXPECT_TRUE(printed(first, QStringLiteral("Full"))) << first.join(u'\n').toStdString();
    EXPECT_TRUE(printed(first, QStringLiteral("Hot"))) << first.join(u'\n').toStdString();
    EXPECT_TRUE(printed(first, QStringLiteral("no coriander"))) << first.join(u'\n').toStdString();
    EXPECT_TRUE(printed(first, QStringLiteral("Seekh Kebab"))) << first.join(u'\n').toStdString();
    EXPECT_TRUE(printed(first, QStringLiteral("Raita"))) << first.join(u'\n').toStdString();
    day.tap(QStringLiteral("startNewOrderButton"));

    recallToRegister(day, orderId);
    day.tapTile(QStringLiteral("Roti"));
    day.tapTile(QStringLiteral("Mint Lemonade"));
    EXPECT_EQ(fireRound(day), 2);
    // A second round under a new id would mean the recall had started another order, and the tab
    // would then cover just part of the table's bill.
    EXPECT_EQ(shownOrderId(day, QStringLiteral("kitchenSuccessTitle")), orderId);
    day.ledger().addToTab(tableSeven, seed::roti + seed::mintLemonade);
    const QStringList second = EscPosReader::read(day.nextPrintout(day.kitchenPrinter())).lines;
    EXPECT_TRUE(printed(second, QStringLiteral("Round: #2"))) << second.join(u'\n').toStdString();
    EXPECT_TRUE(second.contains(tableSevenDocketType)) << second.join(u'\n').toStdString();
    EXPECT_TRUE(printed(second, QStringLiteral("Roti"))) << second.join(u'\n').toStdString();
    // The second docket may carry nothing from round one, or the kitchen would cook the karahi
    // twice.
    EXPECT_FALSE(printed(second, QStringLiteral("Chicken Karahi"))) << second.join(u'\n').toStdString();
    EXPECT_FALSE(printed(second, QStringLiteral("Mint Lemonade"))) << "drinks go to the bar";
    // Round one had no drink in it, so the lemonade's docket is the first this stage expects at
    // the bar, and it already says round 2.
    const QStringList bar = EscPosReader::read(day.nextPrintout(day.barPrinter())).lines;
    EXPECT_TRUE(printed(bar, QStringLiteral("Mint Lemonade"))) << bar.join(u'\n').toStdString();
    EXPECT_TRUE(printed(bar, QStringLiteral("Round: #2"))) << bar.join(u'\n').toStdString();
    EXPECT_TRUE(bar.contains(tableSevenDocketType)) << bar.join(u'\n').toStdString();
    day.tap(QStringLiteral("startNewOrderButton"));
}

} // namespace e2e
