/*
 * Works out what a settlement of a customer's debt comes to and the rules around it.
 * SettlementFigures::of reads the typed amount, picks the tax rate for the tender and derives tax,
 * collection and remaining debt. The SettlementRules functions then use those figures: refusal
 * decides whether they may be submitted, and payloadFor turns them into the request. Nothing is
 * kept between calls, so the same settings and inputs should be passed to each step.
 */
#include "pos/presentation/screens/customers/settlement_figures.h"

#include "core/utils/currency_formatter.h"
#include "core/utils/money.h"
#include "pos/presentation/screens/customers/typed_amount.h"

#include <algorithm>

namespace {

const QString cardTender = QStringLiteral("card");

// With tax switched off the rate is 0 for either tender, and that 0 also reaches the payload. A
// tender other than "card" gets the cash rate.
double rateFor(const QString& tender, const PosSettingsModel& settings)
{
    if (!settings.isTaxEnabled) {
        return 0;
    }
    return tender == cardTender ? settings.cardTaxRate : settings.cashTaxRate;
}

bool isEnforced(const PosSettingsModel& settings)
{
    return settings.cardMachineTracking == QStringLiteral("enforced");
}

} // namespace

SettlementFigures SettlementFigures::of(double balance, const SettlementInputs& inputs,
                                        const PosSettingsModel& settings)
{
    SettlementFigures figures;
    figures.balance = balance;
    figures.amount = TypedAmount::read(inputs.amountText);
    figures.taxRate = rateFor(inputs.tender, settings);
    figures.showsTaxRow = settings.isTaxEnabled && figures.taxRate > 0;
    // Inclusive tax is already inside the amount: at 16% an amount of 1160 holds 16 / 116 of it,
    // so 160, and 1160 is collected. Exclusive tax is added on top: 5% of 1000 is 50, and 1050 is
    // collected.
    if (figures.showsTaxRow) {
        const double share =
            settings.isTaxInclusive ? figures.taxRate / (100 + figures.taxRate) : figures.taxRate / 100;
        figures.tax = share * figures.amount;
    }
    figures.toCollect = settings.isTaxInclusive ? figures.amount : figures.amount + figures.tax;
    // Tax does not reduce the debt, so the typed amount is subtracted and not toCollect.
    figures.remaining = std::max(0.0, balance - figures.amount);
    return figures;
}

namespace SettlementRules {

// A balance of 1500 offers the full balance, 50% (750) and Rs. 1,000. At exactly 1000 the half is
// left out, since its test is strict.
QList<SettlementShortcut> shortcutsFor(double balance)
{
    QList<SettlementShortcut> shortcuts{
        {QStringLiteral("Full Balance (%1)").arg(CurrencyFormatter::format(balance)), balance}};
    if (balance > 1000) {
        shortcuts.append({QStringLiteral("50%"), money::roundTo(balance / 2, 0)});
    }
    if (balance >= 1000) {
        shortcuts.append({QStringLiteral("Rs. 1,000"), 1000});
    }
    if (balance >= 5000) {
        shortcuts.append({QStringLiteral("Rs. 5,000"), 5000});
    }
    return shortcuts;
}

QString taxLabel(const SettlementFigures& figures, const QString& tender)
{
    return QStringLiteral("Sales Tax (%1% %2)").arg(TypedAmount::rateText(figures.taxRate), tender.toUpper());
}

bool showsTerminals(const SettlementInputs& inputs, const PosSettingsModel& settings)
{
    return inputs.tender == cardTender && settings.cardMachineTracking != QStringLiteral("disabled");
}

std::optional<QString> refusal(const SettlementFigures& figures, const SettlementInputs& inputs,
                               const PosSettingsModel& settings)
{
    // Text that is not a number was read as 0, so this one test covers it along with zero and
    // negative amounts.
    if (figures.amount <= 0) {
        return QStringLiteral("Please enter a valid settlement amount.");
    }
    // A terminal is demanded just when there are some to choose from; with no partners set up, an
    // enforced setting does not block card settlements.
    if (inputs.tender == cardTender && isEnforced(settings) && !settings.paymentPartners.isEmpty() && !inputs.partner) {
        return QStringLiteral("Please select the card terminal machine used.");
    }
    return std::nullopt;
}

KhataSettlePayload payloadFor(const SettlementFigures& figures, const SettlementInputs& inputs,
                              const PosSettingsModel& settings)
{
    KhataSettlePayload payload;
    payload.amount = figures.amount;
    payload.paymentMethod = inputs.tender;
    payload.taxRate = figures.taxRate;
    payload.taxMode = settings.isTaxInclusive ? QStringLiteral("inclusive") : QStringLiteral("exclusive");
    // A partner picked before switching back to cash stays in the inputs, so the tender is tested
    // again here to keep it out of a cash payload.
    if (inputs.tender == cardTender && inputs.partner) {
        payload.paymentPartnerId = inputs.partner->id;
    }
    const QString notes = inputs.notes.trimmed();
    payload.notes = notes.isEmpty() ? QStringLiteral("POS Debt Settlement") : notes;
    return payload;
}

} // namespace SettlementRules
