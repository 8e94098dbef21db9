#pragma once

#include "core/utils/json.h"

#include <QString>

#include <optional>

// How the checkout reads the customer map on the ticket for house credit.
namespace HouseCreditAccount {

// "id", else "customer_id", as a whole number; none when neither is set.
std::optional<qint64> customerId(const Json& customer);
// "tab_enabled" is true or the number 1; the text "true" is not.
bool isEnabled(const Json& customer);
// "credit_limit" and "current_tab_balance" as numbers, absent as 0.
double creditLimit(const Json& customer);
double currentBalance(const Json& customer);
// max(0, limit − balance); the customer's own "available_credit" is not read.
double availableCredit(const Json& customer);
// "name", else "first_name", else `fallback`.
QString name(const Json& customer, const QString& fallback);
// "telephone", else "phone", else empty.
QString phone(const Json& customer);

} // namespace HouseCreditAccount
