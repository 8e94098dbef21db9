/*
 * Covers both directions of settling a khata: the JSON written from a KhataSettlePayload and the
 * KhataSettleResult read from a reply. The payload is compared as a whole string, the results as
 * whole records.
 */
#include "core/models/khata_settle_payload.h"
#include "core/models/khata_settle_result.h"

#include <gtest/gtest.h>

TEST(KhataSettlePayload, WritesOptionalKeysOnlyWhenGiven)
{
    // The empty partner id must leave no key behind, and the whole number 1250 is written as
    // 1250.0.
    KhataSettlePayload payload{
        1250, QStringLiteral("cash"), 16, QStringLiteral("exclusive"), {}, QStringLiteral("POS Debt Settlement")};
    EXPECT_EQ(payload.toJson().dump(),
              R"({"amount":1250.0,"payment_method":"cash","tax_rate":16.0,"tax_mode":"exclusive",)"
              R"("notes":"POS Debt Settlement"})");
    // The cleared notes now drop their key, while the partner id gains one.
    payload.paymentMethod = QStringLiteral("card");
    payload.paymentPartnerId = 2;
    payload.notes.clear();
    EXPECT_EQ(payload.toJson().dump(),
              R"({"amount":1250.0,"payment_method":"card","tax_rate":16.0,"tax_mode":"exclusive",)"
              R"("payment_partner_id":2})");
}

TEST(KhataSettleResult, ReadsFromDataWhenItIsAMap)
{
    const KhataSettleResult online = KhataSettleResult::fromJson(
        Json::parse(R"({"success":true,"data":{"transaction_id":79,"amount_collected":1450.0,"base_settled":1250.0,)"
                    R"("tax_amount":200.0,"new_balance":0.0}})"));
    EXPECT_EQ(online, (KhataSettleResult{79, 1450.0, 1250.0, 200.0, 0.0, false}));

    // "data" is a list here, so the top level is read instead. Without a base key the base takes
    // the amount, 500.
    const KhataSettleResult fallbacks = KhataSettleResult::fromJson(Json::parse(
        R"({"data": [1], "id": 12, "amount": 500, "remaining_balance": -20.5, "is_offline": true, "receipt": "x"})"));
    EXPECT_EQ(fallbacks, (KhataSettleResult{12, 500.0, 500.0, 0.0, -20.5, true}));
    // base_amount serves as the base, but the tax is not worked out from the difference: it stays
    // 0, not 464 - 400 = 64.
    EXPECT_EQ(KhataSettleResult::fromJson(Json::parse(R"({"data": "queued", "base_amount": 400, "amount": 464})")),
              (KhataSettleResult{0, 464.0, 400.0, 0.0, 0.0, false}));
    // Falling back covers missing keys only; a value of the wrong kind still throws.
    EXPECT_THROW(KhataSettleResult::fromJson(Json::parse(R"({"transaction_id": 79.0})")), Json::type_error);
    EXPECT_THROW(KhataSettleResult::fromJson(Json::parse(R"({"data": {"is_offline": "yes"}})")), Json::type_error);
}
