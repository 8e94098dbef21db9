/*
 * Compares the whole lower-cased text with three tenders, so a longer name containing one fails.
 */
#include "core/models/payment_method.h"

#include "core/constants/tenders.h"

bool isUnpaidPaymentMethod(const QString& paymentMethod)
{
    const QString method = paymentMethod.toLower();
    return method == Tenders::unpaid || method == Tenders::payLater || method == Tenders::payLaterProvisional;
}
