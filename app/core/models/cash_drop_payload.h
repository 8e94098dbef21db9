#pragma once

#include "core/utils/json.h"

#include <QString>

#include <optional>

// The body of a pay-in or pay-out.
struct CashDropPayload {
    QString type; // "paid_in"; any other value counts as a pay-out ("paid_out")
    double amount = 0;
    std::optional<QString> reasonCode;
    QString reasonNotes;
    std::optional<QString> managerPin; // PIN or remote approval token

    // reason_code is always written (null when none); manager_pin only when given.
    Json toJson() const;

    static bool isPayIn(const QString& type);
    // What the movement does to the drawer: a pay-in adds, a pay-out takes out.
    static double drawerChange(const QString& type, double amount);

    bool operator==(const CashDropPayload&) const = default;
};
