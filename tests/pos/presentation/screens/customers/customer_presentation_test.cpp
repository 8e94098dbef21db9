/*
 * Checks how customer data turns into the texts, tones and flags that the directory tile, the
 * ledger header and the passbook rows show. The tests are plain value in, value out: a model or
 * JSON entry goes through a static of() and the fields of the outcome are compared, with no
 * widgets, providers or back end. Tiles and rows run from tables of cases, while the phone and
 * header rules have tests of their own.
 */
#include "pos/presentation/screens/customers/customer_presentation.h"

#include "pos/presentation/screens/customers/case_name_printer.h"
#include "pos/repositories/param_case_name.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

namespace {

using test::PrintTo;

// Leaves formattedTelephone and the payment terms unset. TilePhone and LedgerHeader rely on that
// to see what is shown without them.
CustomerModel customer(bool tabEnabled, double creditLimit, double balance)
{
    CustomerModel model;
    model.id = 501;
    model.name = QStringLiteral("Imran Qureshi");
    model.telephone = QStringLiteral("03001234567");
    model.tabEnabled = tabEnabled;
    model.creditLimit = creditLimit;
    model.currentTabBalance = balance;
    return model;
}

// One account and the tile expected for it. An empty badge optional means that no badge is shown,
// yet badgeTone is still compared and must be neutral in that case.
struct TileCase {
    const char* name;
    CustomerModel customer;
    bool isHouseCreditOn;
    std::optional<QString> badge;
    CustomerTone badgeTone;
    bool isOverLimit;
    CustomerTone debtTone;
    // The limit less the balance, not below zero; empty when house credit is off or the customer
    // has no tab.
    QString availableText;
    bool showsPassbook;
    bool showsSettle;
};

class Tile : public ::testing::TestWithParam<TileCase> { };

TEST_P(Tile, ShowsTheStandingOfTheAccount)
{
    const TileCase& tileCase = GetParam();
    const CustomerTilePresentation tile = CustomerTilePresentation::of(tileCase.customer, tileCase.isHouseCreditOn);
    EXPECT_EQ(tile.badgeText, tileCase.badge);
    EXPECT_EQ(tile.badgeTone, tileCase.badgeTone);
    EXPECT_EQ(tile.isOverLimit, tileCase.isOverLimit);
    // The debt box has no column in the table: it is expected exactly when the passbook is.
    EXPECT_EQ(tile.showsDebtBox, tileCase.showsPassbook);
    EXPECT_EQ(tile.debtTone, tileCase.debtTone);
    EXPECT_EQ(tile.availableText, tileCase.availableText);
    EXPECT_EQ(tile.showsPassbook, tileCase.showsPassbook);
    EXPECT_EQ(tile.showsSettle, tileCase.showsSettle);
}

// Available credit is limit minus balance: 5,000 - 1,250 gives 3,750, and an overpaid balance of
// -200 gives 5,200. A balance equal to the limit leaves 0 and is not over it, whereas a debt of 10
// on a zero limit is over and shows 0.00, not -10. With house credit off, a debt of 900 on a zero
// limit still sets isOverLimit, but the badge, the debt tone and the buttons no longer reflect it.
INSTANTIATE_TEST_SUITE_P(
    Directory, Tile,
    ::testing::Values(
        TileCase{"inDebt", customer(true, 5000, 1250), true, QStringLiteral("KHATA ACTIVE"), CustomerTone::success,
                 false, CustomerTone::warning, QStringLiteral("Rs. 3,750.00"), true, true},
        TileCase{"balanceEqualToTheLimit", customer(true, 5000, 5000), true, QStringLiteral("KHATA ACTIVE"),
                 CustomerTone::success, false, CustomerTone::warning, QStringLiteral("Rs. 0.00"), true, true},
        TileCase{"zeroLimitWithDebt", customer(true, 0, 10), true, QStringLiteral("OVERLIMIT"), CustomerTone::danger,
                 true, CustomerTone::danger, QStringLiteral("Rs. 0.00"), true, true},
        TileCase{"nothingOwed", customer(true, 5000, 0), true, QStringLiteral("KHATA ACTIVE"), CustomerTone::success,
                 false, CustomerTone::normal, QStringLiteral("Rs. 5,000.00"), true, false},
        TileCase{"overpaid", customer(true, 5000, -200), true, QStringLiteral("KHATA ACTIVE"), CustomerTone::success,
                 false, CustomerTone::normal, QStringLiteral("Rs. 5,200.00"), true, false},
        TileCase{"noTab", customer(false, 0, 0), true, QStringLiteral("NO TAB"), CustomerTone::neutral, false,
                 CustomerTone::normal, QString(), false, false},
        TileCase{"houseCreditOff", customer(true, 0, 900), false, std::nullopt, CustomerTone::neutral, true,
                 CustomerTone::normal, QString(), false, false}),
    test::paramCaseName<TileCase>);

TEST(TilePhone, PrefersTheFormattedTelephone)
{
    CustomerModel model = customer(false, 0, 0);
    // With no formatted number on the model, the raw telephone is the fallback.
    EXPECT_EQ(CustomerTilePresentation::of(model, true).phone, QStringLiteral("03001234567"));
    model.formattedTelephone = QStringLiteral("0300-1234567");
    EXPECT_EQ(CustomerTilePresentation::of(model, true).phone, QStringLiteral("0300-1234567"));
}

TEST(LedgerHeader, ShowsLimitTermsAndTheBalanceInItsColour)
{
    const LedgerHeaderPresentation owing = LedgerHeaderPresentation::of(customer(true, 5000, 1250));
    // The model was given no terms, so 30d is what appears by default.
    EXPECT_EQ(owing.terms, QStringLiteral("Limit: Rs. 5,000.00 \u2022 Terms: 30d"));
    EXPECT_EQ(owing.balanceText, QStringLiteral("Rs. 1,250.00"));
    EXPECT_EQ(owing.balanceTone, CustomerTone::warning);
    EXPECT_TRUE(owing.showsSettle);
    // Zero and a negative balance both count as settled. The header then uses the success tone,
    // where the tile uses normal.
    for (const double settled : {0.0, -50.0}) {
        const LedgerHeaderPresentation header = LedgerHeaderPresentation::of(customer(true, 5000, settled));
        EXPECT_EQ(header.balanceTone, CustomerTone::success);
        EXPECT_FALSE(header.showsSettle);
    }
}

// A ledger entry as JSON and the whole row expected from it.
struct RowCase {
    const char* name;
    Json entry;
    LedgerRowPresentation expected;
};

class LedgerRow : public ::testing::TestWithParam<RowCase> { };

TEST_P(LedgerRow, ReadsAsChargeOrPayment)
{
    // Going through fromJson() puts the parser's defaults under test together with the
    // presentation's.
    EXPECT_EQ(LedgerRowPresentation::of(CustomerKhataLedgerEntry::fromJson(GetParam().entry)), GetParam().expected);
}

// Missing keys are the point of the last two cases. Without notes the title falls back on the kind
// of entry, without staff the last part of the detail line is dropped along with its bullet, and
// without a type or method the entry reads as a KHATA charge. Charges get a plus sign and
// settlements a minus, and 20:15 is written as 08:15 PM.
INSTANTIATE_TEST_SUITE_P(
    Passbook, LedgerRow,
    ::testing::Values(RowCase{"chargeWithNotes",
                              Json{{"type", "charge"},
                                   {"amount", 580.0},
                                   {"payment_method", "khata"},
                                   {"notes", "Family dinner"},
                                   {"created_at", "2025-02-27T20:15:00"},
                                   {"staff_name", "Bilal Ahmed"}},
                              {true, QStringLiteral("Family dinner"),
                               QStringLiteral("27 Feb 2025, 08:15 PM \u2022 KHATA \u2022 Bilal Ahmed"),
                               QStringLiteral("+Rs. 580.00")}},
                      RowCase{"settlementWithoutNotesOrStaff",
                              Json{{"type", "settlement"},
                                   {"amount", 490.0},
                                   {"payment_method", "cash"},
                                   {"created_at", "2025-03-01T09:05:00"}},
                              {false, QStringLiteral("Debt Settlement"),
                               QStringLiteral("01 Mar 2025, 09:05 AM \u2022 CASH"), QStringLiteral("-Rs. 490.00")}},
                      RowCase{"noTypeNoMethod",
                              Json{{"amount", 1160.0}, {"created_at", "2025-02-20T21:05:00"}},
                              {true, QStringLiteral("Order Charge"),
                               QStringLiteral("20 Feb 2025, 09:05 PM \u2022 KHATA"), QStringLiteral("+Rs. 1,160.00")}}),
    test::paramCaseName<RowCase>);

} // namespace
