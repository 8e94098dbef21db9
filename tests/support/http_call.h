#pragma once

#include "core/utils/json.h"
#include "support/hang_timeout.h"

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QString>

#include <qcoro/qcorotask.h>

#include <utility>

class QNetworkAccessManager;

namespace test {

// What a plain HTTP client saw of one call to a back end.
struct HttpResult {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers = {};

    Json json() const { return Json::parse(body.cbegin(), body.cend()); }
};

struct HttpCall {
    QByteArray method;
    QString path; // below the API base, query included
    QByteArray body = {};
    QList<std::pair<QByteArray, QByteArray>> headers = {};
    int transferTimeoutMs = hangTimeoutMs;
};

// Sends `call` with a JSON content type, outside the register's own client.
QCoro::Task<HttpResult> sendHttp(QNetworkAccessManager& manager, QString apiBaseUrl, HttpCall call);

} // namespace test
