/*
 * Carries the message through `what()` as UTF-8, so non-ASCII text survives.
 */
#include "pos/repositories/order_refused.h"

OrderRefused::OrderRefused(const QString& message)
    : std::runtime_error(message.toStdString())
{
}

QString OrderRefused::message() const
{
    return QString::fromStdString(what());
}
