/*
 * Checks that the unpaid test ignores letter case but compares the whole text, so a stray space,
 * as in " unpaid", makes a tender count as paid.
 */
#include "core/models/payment_method.h"

#include <gtest/gtest.h>

TEST(PaymentMethod, UnpaidTendersInAnyLetterCaseButNotTrimmed)
{
    for (const char* open : {"unpaid", "PayLater", "PAYLATER", "paylater_provisional", "PayLater_Provisional"}) {
        EXPECT_TRUE(isUnpaidPaymentMethod(QString::fromUtf8(open))) << open;
    }
    for (const char* paid : {" unpaid", "paylater ", "cash", "card", "khata", ""}) {
        EXPECT_FALSE(isUnpaidPaymentMethod(QString::fromUtf8(paid))) << paid;
    }
}
