#include "core/models/payment_method.h"

bool isUnpaidPaymentMethod(const QString& paymentMethod)
{
    const QString method = paymentMethod.toLower();
    return method == QLatin1String("unpaid") || method == QLatin1String("paylater")
        || method == QLatin1String("paylater_provisional");
}
