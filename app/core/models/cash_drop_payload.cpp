/*
 * Turns a drawer movement into its request body and its signed effect on the cash, with isPayIn as
 * the one test of direction.
 */
#include "core/models/cash_drop_payload.h"

#include "core/utils/json_read.h"

bool CashDropPayload::isPayIn(const QString& type)
{
    return type == QLatin1String("paid_in");
}

// An amount of 20 gives 20 for "paid_in" and -20 for any other type.
double CashDropPayload::drawerChange(const QString& type, double amount)
{
    return isPayIn(type) ? amount : -amount;
}

Json CashDropPayload::toJson() const
{
    Json json;
    json["type"] = type;
    json["amount"] = amount;
    json["reason_code"] = reasonCode;
    json["reason_notes"] = reasonNotes;
    if (managerPin.has_value()) {
        json["manager_pin"] = *managerPin;
    }
    return json;
}
