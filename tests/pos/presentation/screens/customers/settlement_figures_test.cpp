/*
 * Checks the arithmetic and the rules for settling a customer's debt. Most suites build settings
 * and typed inputs with the small helpers, turn them into figures for a given balance, and then
 * compare the figures themselves, the refusal message or the JSON payload. The shortcut suite
 * needs just a balance, and the last test covers how amounts and rates are written as text. The
 * tests share no changing state, so they can run in any order.
 */
#include "pos/presentation/screens/customers/settlement_figures.h"

#include "pos/presentation/screens/customers/case_name_printer.h"
#include "pos/presentation/screens/customers/typed_amount.h"
#include "pos/repositories/param_case_name.h"
#include "support/qstring_printer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using test::PrintTo;

// The cash rate comes before the card rate: taxed(false, 16, 5) charges 16 % on cash and 5 % on
// card, added on top of the amount.
PosSettingsModel taxed(bool isInclusive, double cashRate, double cardRate)
{
    PosSettingsModel settings;
    settings.isTaxEnabled = true;
    settings.isTaxInclusive = isInclusive;
    settings.cashTaxRate = cashRate;
    settings.cardTaxRate = cardRate;
    return settings;
}

// Leaves the tax settings at their defaults, so these cases turn on the terminal rules alone.
PosSettingsModel withTerminals(const QString& tracking, QList<PaymentPartnerModel> partners)
{
    PosSettingsModel settings;
    settings.cardMachineTracking = tracking;
    settings.paymentPartners = std::move(partners);
    return settings;
}

// The leading 7 is the id that the payload cases expect back as payment_partner_id.
const PaymentPartnerModel bankTerminal{7, QStringLiteral("Bank Alfalah POS"), 2};

// With just an amount this is a cash settlement with no terminal and empty notes. The amount stays
// raw text, so trimming and parsing are left to the code under test.
SettlementInputs entered(QString amount, QString tender = QStringLiteral("cash"),
                         std::optional<PaymentPartnerModel> partner = std::nullopt, QString notes = {})
{
    SettlementInputs inputs;
    inputs.amountText = std::move(amount);
    inputs.tender = std::move(tender);
    inputs.partner = std::move(partner);
    inputs.notes = std::move(notes);
    return inputs;
}

struct FigureCase {
    const char* name;
    PosSettingsModel settings;
    double balance;
    SettlementInputs inputs;
    // Filled by position as balance, amount, tax rate, tax, sum to collect, remaining debt and
    // whether the tax row shows.
    SettlementFigures expected;
    // Compared just when a tax row is shown; the cases without one leave it empty.
    const char* taxLabel;
};

class Figures : public ::testing::TestWithParam<FigureCase> { };

TEST_P(Figures, FollowTheTenderAndTheTaxModeUnrounded)
{
    const FigureCase& figureCase = GetParam();
    const SettlementFigures figures = SettlementFigures::of(figureCase.balance, figureCase.inputs, figureCase.settings);
    EXPECT_DOUBLE_EQ(figures.amount, figureCase.expected.amount);
    EXPECT_DOUBLE_EQ(figures.taxRate, figureCase.expected.taxRate);
    EXPECT_DOUBLE_EQ(figures.tax, figureCase.expected.tax);
    EXPECT_DOUBLE_EQ(figures.toCollect, figureCase.expected.toCollect);
    EXPECT_DOUBLE_EQ(figures.remaining, figureCase.expected.remaining);
    EXPECT_EQ(figures.showsTaxRow, figureCase.expected.showsTaxRow);
    // The flag itself was compared just above, so a row that is wrongly missing still fails the
    // test even though its label is then skipped.
    if (figures.showsTaxRow) {
        EXPECT_EQ(SettlementRules::taxLabel(figures, figureCase.inputs.tender), QString::fromUtf8(figureCase.taxLabel));
    }
}

// Exclusive tax is added on top: 1000 at 5 % gives 50, so 1050 is collected while the debt falls
// by 1000, from 2500 to 1500. Inclusive tax is already inside the amount: 1160 x 16 / 116 = 160,
// and 1160 is collected. The spaces around " 1160 " must be ignored. A cash rate of 0 hides the
// row even with tax enabled and a card rate of 5. Paying 500 against 300 leaves 0, not -200.
INSTANTIATE_TEST_SUITE_P(Settlement, Figures,
                         ::testing::Values(FigureCase{"cardExclusive",
                                                      taxed(false, 16, 5),
                                                      2500,
                                                      entered(QStringLiteral("1000"), QStringLiteral("card")),
                                                      {2500, 1000, 5, 50, 1050, 1500, true},
                                                      "Sales Tax (5% CARD)"},
                                           FigureCase{"cashInclusive",
                                                      taxed(true, 16, 5),
                                                      1160,
                                                      entered(QStringLiteral(" 1160 "), QStringLiteral("cash")),
                                                      {1160, 1160, 16, 160, 1160, 0, true},
                                                      "Sales Tax (16% CASH)"},
                                           FigureCase{"fractionalRateUnrounded",
                                                      taxed(false, 17.5, 0),
                                                      400,
                                                      entered(QStringLiteral("333.33")),
                                                      {400, 333.33, 17.5, 0.175 * 333.33, 333.33 + 0.175 * 333.33,
                                                       400 - 333.33, true},
                                                      "Sales Tax (17.5% CASH)"},
                                           FigureCase{"taxDisabled",
                                                      PosSettingsModel{},
                                                      900,
                                                      entered(QStringLiteral("900")),
                                                      {900, 900, 0, 0, 900, 0, false},
                                                      ""},
                                           FigureCase{"zeroRateShowsNoTaxRow",
                                                      taxed(false, 0, 5),
                                                      900,
                                                      entered(QStringLiteral("900")),
                                                      {900, 900, 0, 0, 900, 0, false},
                                                      ""},
                                           FigureCase{"aboveTheBalanceLeavesNothing",
                                                      PosSettingsModel{},
                                                      300,
                                                      entered(QStringLiteral("500")),
                                                      {300, 500, 0, 0, 500, 0, false},
                                                      ""}),
                         test::paramCaseName<FigureCase>);

// Whatever the cashier types, what is sent is a finite amount above 0.
class BadAmount : public ::testing::TestWithParam<const char*> { };

// Tax is on at 16 % when the figures are made, so a NaN or infinite amount would spread into the
// sum to collect; both are therefore checked. The tender is cash, which needs no terminal, so the
// refusal can be about nothing but the amount.
TEST_P(BadAmount, IsRefusedAndNeverReadsAsANonFiniteNumber)
{
    const SettlementInputs inputs = entered(QString::fromUtf8(GetParam()));
    const SettlementFigures figures = SettlementFigures::of(1250, inputs, taxed(false, 16, 5));
    EXPECT_LE(figures.amount, 0);
    EXPECT_TRUE(std::isfinite(figures.amount));
    EXPECT_TRUE(std::isfinite(figures.toCollect));
    EXPECT_EQ(SettlementRules::refusal(figures, inputs, PosSettingsModel{}),
              QStringLiteral("Please enter a valid settlement amount."));
}

// Number parsers may accept "nan" and "inf" as valid doubles, and "1e999" is beyond the largest
// double, so each needs its own case. "12abc" must be refused whole and not read as 12, while "0"
// and "-5" are proper numbers that fail for not being above 0.
INSTANTIATE_TEST_SUITE_P(Settlement, BadAmount,
                         ::testing::Values("abc", "", "  ", "0", "-5", "nan", "NaN", "inf", "-inf", "1e999", "12abc"));

struct TerminalCase {
    const char* name;
    PosSettingsModel settings;
    SettlementInputs inputs;
    // No value means that the settlement may go ahead.
    std::optional<QString> refusal;
};

class TerminalChoice : public ::testing::TestWithParam<TerminalCase> { };

// The balance is 1000 and the cases pay 500, a valid amount, so the amount rule stays silent and a
// refusal can come from the terminal rule alone.
TEST_P(TerminalChoice, IsRequiredOnlyForAnEnforcedCardWithTerminals)
{
    const TerminalCase& terminalCase = GetParam();
    const SettlementFigures figures = SettlementFigures::of(1000, terminalCase.inputs, terminalCase.settings);
    EXPECT_EQ(SettlementRules::refusal(figures, terminalCase.inputs, terminalCase.settings), terminalCase.refusal);
}

// The first case meets the four conditions for a refusal: tracking is enforced, the tender is
// card, terminals exist and none is chosen. Each later case changes exactly one of them and must
// pass. Without the check for an empty list, a shop that enforces tracking but has no terminals
// could never take a card.
INSTANTIATE_TEST_SUITE_P(
    Settlement, TerminalChoice,
    ::testing::Values(TerminalCase{"enforcedCardWithoutTerminal",
                                   withTerminals(QStringLiteral("enforced"), {bankTerminal}),
                                   entered(QStringLiteral("500"), QStringLiteral("card")),
                                   QStringLiteral("Please select the card terminal machine used.")},
                      TerminalCase{"enforcedCardWithTerminal",
                                   withTerminals(QStringLiteral("enforced"), {bankTerminal}),
                                   entered(QStringLiteral("500"), QStringLiteral("card"), bankTerminal), std::nullopt},
                      TerminalCase{"enforcedCash", withTerminals(QStringLiteral("enforced"), {bankTerminal}),
                                   entered(QStringLiteral("500"), QStringLiteral("cash")), std::nullopt},
                      TerminalCase{"enforcedWithoutTerminals", withTerminals(QStringLiteral("enforced"), {}),
                                   entered(QStringLiteral("500"), QStringLiteral("card")), std::nullopt},
                      TerminalCase{"optional", withTerminals(QStringLiteral("optional"), {bankTerminal}),
                                   entered(QStringLiteral("500"), QStringLiteral("card")), std::nullopt}),
    test::paramCaseName<TerminalCase>);

struct PayloadCase {
    const char* name;
    PosSettingsModel settings;
    SettlementInputs inputs;
    // Compared as a whole object, so a key that should be absent fails the test just as a wrong
    // value does.
    Json expected;
};

class Payload : public ::testing::TestWithParam<PayloadCase> { };

// The amount sent is what comes off the debt. For the card case that is 1000, although the
// customer hands over 1050 with 5 % exclusive tax; sending 1050 would clear 50 too much.
TEST_P(Payload, CarriesTheDebtClearedNotTheAmountCollected)
{
    const PayloadCase& payloadCase = GetParam();
    const SettlementFigures figures = SettlementFigures::of(5000, payloadCase.inputs, payloadCase.settings);
    EXPECT_EQ(SettlementRules::payloadFor(figures, payloadCase.inputs, payloadCase.settings).toJson(),
              payloadCase.expected);
}

// Notes are trimmed, and empty notes become "POS Debt Settlement". A terminal picked before
// switching to cash must not reach the payload, so that case has no payment_partner_id. With tax
// disabled the payload still carries both tax keys, with rate 0 and mode "exclusive".
INSTANTIATE_TEST_SUITE_P(Settlement, Payload,
                         ::testing::Values(PayloadCase{"cardWithTerminal", taxed(false, 16, 5),
                                                       entered(QStringLiteral("1000"), QStringLiteral("card"),
                                                               bankTerminal, QStringLiteral("  slip #402 ")),
                                                       Json{{"amount", 1000.0},
                                                            {"payment_method", "card"},
                                                            {"tax_rate", 5.0},
                                                            {"tax_mode", "exclusive"},
                                                            {"payment_partner_id", 7},
                                                            {"notes", "slip #402"}}},
                                           PayloadCase{
                                               "cashDropsATerminalChosenEarlier", taxed(true, 16, 5),
                                               entered(QStringLiteral("1160"), QStringLiteral("cash"), bankTerminal),
                                               Json{{"amount", 1160.0},
                                                    {"payment_method", "cash"},
                                                    {"tax_rate", 16.0},
                                                    {"tax_mode", "inclusive"},
                                                    {"notes", "POS Debt Settlement"}}},
                                           PayloadCase{"taxDisabled", PosSettingsModel{},
                                                       entered(QStringLiteral("750.5"), QStringLiteral("cash")),
                                                       Json{{"amount", 750.5},
                                                            {"payment_method", "cash"},
                                                            {"tax_rate", 0.0},
                                                            {"tax_mode", "exclusive"},
                                                            {"notes", "POS Debt Settlement"}}}),
                         test::paramCaseName<PayloadCase>);

struct ShortcutCase {
    const char* name;
    double balance;
    // The order counts, since the lists are compared element by element.
    QList<SettlementShortcut> expected;
};

class Shortcuts : public ::testing::TestWithParam<ShortcutCase> { };

TEST_P(Shortcuts, DependOnTheBalance)
{
    EXPECT_EQ(SettlementRules::shortcutsFor(GetParam().balance), GetParam().expected);
}

// The cases sit on the limits. Rs. 1,000 is offered from a balance of exactly 1000 and Rs. 5,000
// from exactly 5000, whereas 50% is missing at 1000 and present at 1001. Half of 1001 is 500.5,
// which becomes 501, while the full balance keeps its decimals, as 750.5 shows. At 1000 two
// shortcuts carry the same amount and both stay.
INSTANTIATE_TEST_SUITE_P(
    Settlement, Shortcuts,
    ::testing::Values(ShortcutCase{"fractionalBalance", 750.5, {{QStringLiteral("Full Balance (Rs. 750.50)"), 750.5}}},
                      ShortcutCase{
                          "exactlyAThousand",
                          1000,
                          {{QStringLiteral("Full Balance (Rs. 1,000.00)"), 1000}, {QStringLiteral("Rs. 1,000"), 1000}}},
                      ShortcutCase{"halfRoundsAwayFromZero",
                                   1001,
                                   {{QStringLiteral("Full Balance (Rs. 1,001.00)"), 1001},
                                    {QStringLiteral("50%"), 501},
                                    {QStringLiteral("Rs. 1,000"), 1000}}},
                      ShortcutCase{"fiveThousand",
                                   5000,
                                   {{QStringLiteral("Full Balance (Rs. 5,000.00)"), 5000},
                                    {QStringLiteral("50%"), 2500},
                                    {QStringLiteral("Rs. 1,000"), 1000},
                                    {QStringLiteral("Rs. 5,000"), 5000}}}),
    test::paramCaseName<ShortcutCase>);

// Three formats that are easy to mix up. A field shows no decimals or exactly two (2500, 750.50),
// a rate drops needless digits (16, 17.5), and a plain decimal keeps at least one digit after the
// point (2.0, 2.25).
TEST(TypedAmountText, WritesWholeNumbersWithoutDecimalsAndRatesInTheirShortForm)
{
    EXPECT_EQ(TypedAmount::fieldText(2500), QStringLiteral("2500"));
    EXPECT_EQ(TypedAmount::fieldText(750.5), QStringLiteral("750.50"));
    EXPECT_EQ(TypedAmount::rateText(16), QStringLiteral("16"));
    EXPECT_EQ(TypedAmount::rateText(17.5), QStringLiteral("17.5"));
    EXPECT_EQ(TypedAmount::plainDecimalText(2), QStringLiteral("2.0"));
    EXPECT_EQ(TypedAmount::plainDecimalText(2.25), QStringLiteral("2.25"));
}

} // namespace
