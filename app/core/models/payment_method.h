#pragma once

#include <QString>

// Tenders that leave an order open: "unpaid", "paylater" and
// "paylater_provisional" in any letter case (not trimmed).
bool isUnpaidPaymentMethod(const QString& paymentMethod);
