/*
 * Sends one request with Qt's network client and hands back whatever came of it, a network error
 * included, as a plain value instead of an exception.
 */
#include "support/http_call.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>

#include <qcoro/qcoronetworkreply.h>

#include <memory>

namespace test {

QCoro::Task<HttpResult> sendHttp(QNetworkAccessManager& manager, QString apiBaseUrl, HttpCall call)
{
    QNetworkRequest request(QUrl(apiBaseUrl + call.path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    for (const auto& [name, value] : call.headers) {
        request.setRawHeader(name, value);
    }
    request.setTransferTimeout(call.transferTimeoutMs);
    std::unique_ptr<QNetworkReply> reply(manager.sendCustomRequest(request, call.method, call.body));
    co_await reply.get();
    // A call that got no HTTP answer has no status attribute, which toInt() turns into 0; a reply
    // no longer open gives an empty body.
    co_return HttpResult{reply->error(), reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                         reply->isOpen() ? reply->readAll() : QByteArray(), reply->rawHeaderPairs()};
}

} // namespace test
