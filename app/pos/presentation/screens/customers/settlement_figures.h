#pragma once

#include "core/models/khata_settle_payload.h"
#include "core/models/payment_partner_model.h"
#include "core/models/pos_settings_model.h"

#include <QList>
#include <QString>

#include <optional>

// What the cashier has entered in the settlement view.
struct SettlementInputs {
    QString amountText;
    QString tender = QStringLiteral("cash"); // "cash" or "card"
    std::optional<PaymentPartnerModel> partner;
    QString notes;

    bool operator==(const SettlementInputs&) const = default;
};

// The settlement preview, worked out afresh from the customer's balance, the
// settings and the inputs; nothing is rounded before it is shown.
struct SettlementFigures {
    double balance = 0;   // B, still owed
    double amount = 0;    // A, the debt to clear
    double taxRate = 0;   // R, percent
    double tax = 0;       // T
    double toCollect = 0; // C
    double remaining = 0; // B - A, never below 0
    bool showsTaxRow = false;

    static SettlementFigures of(double balance, const SettlementInputs& inputs, const PosSettingsModel& settings);
};

// One amount shortcut of the settlement view.
struct SettlementShortcut {
    QString label;
    double amount = 0;

    bool operator==(const SettlementShortcut&) const = default;
};

namespace SettlementRules {

// The shortcuts offered for a balance, in the order shown.
QList<SettlementShortcut> shortcutsFor(double balance);

// "Sales Tax (5% CARD)".
QString taxLabel(const SettlementFigures& figures, const QString& tender);

// Whether the card terminal list is shown for these inputs.
bool showsTerminals(const SettlementInputs& inputs, const PosSettingsModel& settings);

// The message that stops a submission, or none when it may go.
std::optional<QString> refusal(const SettlementFigures& figures, const SettlementInputs& inputs,
                               const PosSettingsModel& settings);

// The body sent: the debt cleared, not the amount collected.
KhataSettlePayload payloadFor(const SettlementFigures& figures, const SettlementInputs& inputs,
                              const PosSettingsModel& settings);

} // namespace SettlementRules
