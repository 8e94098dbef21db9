#pragma once

#include "core/utils/json.h"

#include <QByteArray>
#include <QMap>
#include <QString>

namespace dev_backend {

// One request as the back end received it, kept in arrival order.
struct RecordedRequest {
    QString method;                 // "GET", "POST", ...
    QString path;                   // full path, e.g. "/api/pos/v1/orders/12/void"
    QString query;                  // raw query string without '?'
    QMap<QString, QString> headers; // names lower-cased
    QByteArray body;

    // The body parsed; throws the JSON library's parse error when it is not JSON.
    Json json() const;
};

} // namespace dev_backend
