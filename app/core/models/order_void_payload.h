#pragma once

#include "core/utils/json.h"

#include <QString>

// The body of a void. The order id names the request path and is not written.
struct OrderVoidPayload {
    qint64 orderId = 0;
    QString reasonNote;
    QString reasonCode;
    bool globalRestock = false;
    QString pin; // the authorising manager's PIN or remote approval token

    Json toJson() const;

    bool operator==(const OrderVoidPayload&) const = default;
};
