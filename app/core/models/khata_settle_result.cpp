/*
 * Reads the outcome of a settlement, accepting several names for most of its values.
 */
#include "core/models/khata_settle_result.h"

#include "core/utils/json_read.h"

using namespace JsonRead;

KhataSettleResult KhataSettleResult::fromJson(const Json& json)
{
    const Json& body = unwrapData(json);
    KhataSettleResult result;
    result.transactionId = readInt(body, {"transaction_id", "id"});
    result.amountCollected = readDouble(body, {"amount_collected", "amount"});
    // Shares its last fallback with the collected amount: a reply with only "amount" 300 gives 300
    // for both.
    result.baseSettled = readDouble(body, {"base_settled", "base_amount", "amount"});
    result.taxAmount = readDouble(body, "tax_amount");
    result.newBalance = readDouble(body, {"new_balance", "remaining_balance"});
    result.isOffline = readBool(body, "is_offline");
    return result;
}
