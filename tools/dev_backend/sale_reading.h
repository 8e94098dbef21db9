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
// else by "customer_id". A customer created offline keeps its temporary,
// negative "id" in a sale queued before the back end numbered it; the
// register writes the back end's id into "customer_id" before sending.
inline std::optional<qint64> customerIdOf(const Json& customerBlock)
{
    const std::optional<qint64> id = lenient_json::integer(customerBlock, "id");
    if (id && *id > 0) {
        return id;
    }
    const std::optional<qint64> serverId = lenient_json::integer(customerBlock, "customer_id");
    return serverId ? serverId : id;
}

} // namespace dev_backend::sale_reading
