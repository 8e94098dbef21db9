#include "core/api/network_api_client.h"

#include "core/api/api_exception.h"
#include "core/api/api_interceptor.h"
#include "core/api/request_deadline.h"
#include "core/api/unfinished_replies.h"
#include "core/utils/json_parse.h"
#include "core/utils/off_loop.h"
#include "engine/while_alive.h"

#include <QDebug>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <qcoro/qcoronetworkreply.h>

#include <memory>

namespace {

// A reply is resumed from inside its own finished signal; deleting it there is
// unsafe, so it goes with the next turn of the loop.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

bool isJsonMediaType(const QByteArray& contentType)
{
    const QByteArray mediaType = contentType.split(';').value(0).trimmed().toLower();
    return mediaType == "application/json" || mediaType == "text/json" || mediaType.endsWith("+json");
}

// A JSON reply decodes to its value (null when empty); any other reply is text.
// Throws the JSON library's parse error for a JSON reply that is not JSON.
Json decodeBody(const QByteArray& bytes, const QByteArray& contentType)
{
    if (!isJsonMediaType(contentType)) {
        return QString::fromUtf8(bytes).toStdString();
    }
    if (bytes.trimmed().isEmpty()) {
        return nullptr;
    }
    return JsonParse::parse(bytes);
}

// Bodies and replies this large are written and read on a worker thread, so
// that a drain's batch of orders does not hold the event loop for milliseconds;
// smaller ones are done at once, as waiting for a thread would cost more.
constexpr int offLoopValueCount = 2000;
constexpr qsizetype offLoopReplyBytes = 64 * 1024;

// Whether `value` holds more values than `budget` allows, counting no further.
bool holdsMoreThan(const Json& value, int& budget)
{
    if (--budget < 0) {
        return true;
    }
    if (value.is_structured()) {
        for (const Json& child : value) {
            if (holdsMoreThan(child, budget)) {
                return true;
            }
        }
    }
    return false;
}

QCoro::Task<QByteArray> written(Json body)
{
    int budget = offLoopValueCount;
    if (!holdsMoreThan(body, budget)) {
        co_return QByteArray::fromStdString(body.dump());
    }
    auto write = [body = std::move(body)] { return QByteArray::fromStdString(body.dump()); };
    co_return co_await offLoop(std::move(write));
}

QCoro::Task<Json> decoded(QByteArray bytes, QByteArray contentType)
{
    if (bytes.size() < offLoopReplyBytes) {
        co_return decodeBody(bytes, contentType);
    }
    auto read = [bytes = std::move(bytes), contentType = std::move(contentType)] {
        return decodeBody(bytes, contentType);
    };
    co_return co_await offLoop(std::move(read));
}

// Qt numbers its failures before a reply below 200; from 200 on they stand for
// HTTP statuses.
bool isTransportError(QNetworkReply::NetworkError error)
{
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

HttpFailureKind transportFailureKind(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::TimeoutError:
        return HttpFailureKind::connectTimeout;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError: // unreachable network or host
        return HttpFailureKind::connectionFailed;
    default:
        return HttpFailureKind::otherTransport;
    }
}

// What a finished reply brought: read at once, so that the reply can go
// before its body is decoded.
struct ReceivedReply {
    int status = 0;
    QByteArray bytes;
    QByteArray contentType;
    std::optional<QString> retryAfter;
};

// The reply's status line and body, or the failure of the exchange.
ReceivedReply receivedReply(QNetworkReply& reply)
{
    const QVariant statusAttribute = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusAttribute.isValid()) {
        throw ApiException::fromHttpError({.kind = transportFailureKind(reply.error()), .status = {}, .body = {}});
    }
    const int status = statusAttribute.toInt();
    if (isTransportError(reply.error())) {
        // The status line arrived, the rest of the reply did not.
        throw ApiException::fromHttpError({.kind = HttpFailureKind::unreadableReply, .status = status, .body = {}});
    }
    ReceivedReply received{status, reply.readAll(), reply.header(QNetworkRequest::ContentTypeHeader).toByteArray(),
                           std::nullopt};
    if (reply.hasRawHeader("Retry-After")) {
        received.retryAfter = QString::fromLatin1(reply.rawHeader("Retry-After")).trimmed();
    }
    return received;
}

// The body of a received reply, or the failure it stands for.
QCoro::Task<Json> bodyOf(ReceivedReply received)
{
    Json body;
    try {
        body = co_await decoded(std::move(received.bytes), std::move(received.contentType));
    } catch (const Json::exception&) {
        throw ApiException::fromHttpError(
            {.kind = HttpFailureKind::unreadableReply, .status = received.status, .body = {}});
    }
    if (received.status < 200 || received.status > 299) {
        throw ApiException::fromHttpError({.kind = HttpFailureKind::errorReply,
                                           .status = received.status,
                                           .body = body,
                                           .retryAfter = received.retryAfter});
    }
    co_return body;
}

} // namespace

NetworkApiClient::NetworkApiClient(const TerminalConfigService& config, ApiClientTimeouts timeouts)
    : _config(config)
    , _timeouts(timeouts)
{
}

NetworkApiClient::~NetworkApiClient()
{
    if (_network) {
        abortUnfinishedReplies(*_network);
    }
}

QNetworkAccessManager& NetworkApiClient::_networkManager()
{
    if (!_network) {
        _network = std::make_unique<QNetworkAccessManager>();
        // Every request carries the terminal's tokens: never follow a redirect
        // to another origin with them.
        _network->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    }
    return *_network;
}

QCoro::Task<Json> NetworkApiClient::send(ApiRequest request)
{
    const QString method = request.method;
    const QString path = request.path;
    std::optional<ApiException> failure;
    try {
        co_return co_await _exchange(std::move(request));
    } catch (const ApiException& error) {
        failure = error;
    } catch (const std::exception& error) {
        failure = ApiException(QStringLiteral("CLIENT_ERROR"), QString::fromUtf8(error.what()));
    }
    // The path only: a query may carry a manager PIN.
    qDebug().noquote() << QStringLiteral("🌐 [ApiClient]: %1 %2 failed: %3").arg(method, path, failure->toString());
    throw *failure;
}

QCoro::Task<Json> NetworkApiClient::_exchange(ApiRequest request)
{
    QNetworkAccessManager& network = _networkManager();
    // Written first, so the terminal's configuration is read as the request goes.
    std::optional<QByteArray> body;
    if (request.body.has_value()) {
        body = co_await whileAlive(&network, written(std::move(*request.body)));
    }
    const ApiInterceptor::PreparedRequest prepared = ApiInterceptor::prepare(_config, request);
    QNetworkRequest networkRequest(prepared.url);
    // HTTP/2 would name the server by the URL's authority; the back end finds the
    // tenant by the Host header, so requests stay on HTTP/1.1.
    networkRequest.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    for (const auto& [name, value] : prepared.headers.fields()) {
        networkRequest.setRawHeader(name.toUtf8(), value.toUtf8());
    }
    const QByteArray verb = request.method.toLatin1();
    std::unique_ptr<QNetworkReply, DeleteLater> reply(body.has_value()
                                                          ? network.sendCustomRequest(networkRequest, verb, *body)
                                                          : network.sendCustomRequest(networkRequest, verb));
    const RequestDeadline deadline(*reply, _timeouts.connect, _timeouts.receive);
    co_await reply.get();
    if (const auto expired = deadline.expired()) {
        throw ApiException::fromHttpError({.kind = *expired, .status = {}, .body = {}});
    }
    ReceivedReply received = receivedReply(*reply);
    // Nothing of this client is touched while the body is decoded.
    reply.reset();
    co_return co_await bodyOf(std::move(received));
}
