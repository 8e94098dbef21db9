#pragma once

#include "core/utils/json.h"
#include "dev_backend/lenient_json.h"

// What the back end reads off a sale the register sends, alike wherever it
// reads it: a void or refund gives house credit back exactly when, and to
// whom, the sale charged it.
namespace dev_backend::sale_reading {

// Charged to the customer's house credit: the register's tender "khata".
inline bool isHouseCredit(const Json& sale)
{
    return lenient_json::text(sale, "payment_method").trimmed() == QLatin1String("khata");
}

} // namespace dev_backend::sale_reading
