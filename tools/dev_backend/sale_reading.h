#pragma once

#include "core/utils/json.h"
#include "dev_backend/lenient_json.h"

#include <cmath>
#include <optional>

// What the back end reads off a sale the register sends, alike wherever it
// reads it: a void or refund gives house credit back exactly when, and to
// whom, the sale charged it.
namespace dev_backend::sale_reading {

// Charged to the customer's house credit: the register's tender "khata".
inline bool isHouseCredit(const Json& sale)
{
    return lenient_json::text(sale, "payment_method").trimmed() == QLatin1String("khata");
}

// What the register says was handed over or charged: the first payment's
// amount; 0 without one.
inline double firstPaymentAmount(const Json& sale)
{
    const Json& payments = lenient_json::memberRef(sale, "payments");
    const double amount = payments.is_array() && !payments.empty() ? lenient_json::number(payments.at(0), "amount") : 0;
    return std::isfinite(amount) ? amount : 0;
}

// The customer a sale's "customer" block names: by "id" where it has one,
// else by "customer_id".
inline std::optional<qint64> customerIdOf(const Json& customerBlock)
{
    const Json& id = customerBlock.contains("id") ? lenient_json::memberRef(customerBlock, "id")
                                                  : lenient_json::memberRef(customerBlock, "customer_id");
    return id.is_number() ? std::optional<qint64>(static_cast<qint64>(id.get<double>())) : std::nullopt;
}

} // namespace dev_backend::sale_reading
