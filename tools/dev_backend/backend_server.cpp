/*
 * Takes each request through one path: record it, choose a reply, log it and announce it, then
 * send the reply from the event loop or park it until it is released. Scripts, holds and log
 * queries share one route match, made on the path below the API prefix. Log, scripts and seed
 * state belong to the server object and not to its listening socket, so an outage loses none of
 * them. Sending writes the HTTP text straight to the socket, which is what makes broken answers
 * possible.
 */
#include "dev_backend/backend_server.h"

#include "dev_backend/books_file.h"
#include "dev_backend/quick_ack_tcp_server.h"
#include "dev_backend/replies.h"
#include "dev_backend/route_pattern.h"

#include <QDebug>
#include <QHttpServerRequest>
#include <QMetaEnum>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace dev_backend {

// A status outside the table still gets a valid status line, such as "HTTP/1.1 418 Status".
static QByteArray reasonPhrase(int status)
{
    static const QMap<int, QByteArray> phrases{
        {200, "OK"},
        {201, "Created"},
        {204, "No Content"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {409, "Conflict"},
        {422, "Unprocessable Entity"},
        {429, "Too Many Requests"},
        {500, "Internal Server Error"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
    };
    return phrases.value(status, "Status");
}

static ScriptedReply noRoute()
{
    return replies::failure(404, "NOT_FOUND", "No route");
}

// The method matches in any case, so a script for "post" answers a POST; the path is held against
// the pattern with its wildcards.
static bool matchesRoute(const QString& method, const QString& pattern, const QString& requestMethod,
                         const QString& path)
{
    return method.compare(requestMethod, Qt::CaseInsensitive) == 0 && route_pattern::match(pattern, path).has_value();
}

// The path below the API prefix, or nothing for a path outside the API.
static std::optional<QString> apiPath(const QString& path)
{
    if (path == BackendServer::apiPrefix) {
        return QStringLiteral("/");
    }
    // The slash is part of the test so that "/api/pos/v10/orders", which also starts with the
    // prefix, is kept out.
    if (!path.startsWith(BackendServer::apiPrefix + QLatin1Char('/'))) {
        return std::nullopt;
    }
    // The leading slash stays: "/api/pos/v1/orders" becomes "/orders", the form scripts and seed
    // routes are written in.
    return path.mid(BackendServer::apiPrefix.size());
}

BackendServer::BackendServer(QObject* parent)
    : QAbstractHttpServer(parent)
{
}

BackendServer::~BackendServer() = default;

quint16 BackendServer::listenOnLoopback(const QHostAddress& address, quint16 port)
{
    // Checked before any socket is made. IPv6 is refused as well, even its loopback address ::1.
    if (address.protocol() != QAbstractSocket::IPv4Protocol || !address.isLoopback()) {
        throw std::runtime_error("the back end listens on 127.0.0.0/8 only");
    }
    auto* server = new QuickAckTcpServer(this);
    if (!server->listen(address, port)) {
        delete server;
        throw std::runtime_error("the back end could not listen on " + address.toString().toStdString() + ":"
                                 + std::to_string(port));
    }
    bind(server);
    // With port 0 the system has chosen, so the port is read back. Port and address are stored
    // only after success, and resumeListening uses them to come back at the same place.
    _port = server->serverPort();
    _address = address;
    return _port;
}

quint16 BackendServer::port() const
{
    return _port;
}

QString BackendServer::apiBaseUrl() const
{
    return QStringLiteral("http://%1:%2%3").arg(_address.toString()).arg(_port).arg(apiPrefix);
}

void BackendServer::stopListening()
{
    // The loop walks its own list, because deleting a listener takes it out of servers().
    const QList<QTcpServer*> listeners = servers();
    for (QTcpServer* listener : listeners) {
        // Closed first, so no new connection arrives while the open ones are being cut.
        listener->close();
        // Accepted connections are the listener's children: cut each first, so
        // the server lets go of its unanswered requests before they go.
        const QList<QTcpSocket*> connections = listener->findChildren<QTcpSocket*>();
        for (QTcpSocket* connection : connections) {
            connection->abort();
        }
        // Closing is not enough: isListening judges by whether servers() is empty, and
        // resumeListening relies on that.
        delete listener;
    }
}

void BackendServer::resumeListening()
{
    // Does nothing while a listener exists. It needs an earlier successful listenOnLoopback, as
    // the address is null before that and would be refused.
    if (!isListening()) {
        listenOnLoopback(_address, _port);
    }
}

bool BackendServer::isListening() const
{
    return !servers().isEmpty();
}

void BackendServer::setReply(const QString& method, const QString& path, ScriptedReply reply)
{
    // The latest reply for a route replaces an earlier one for the same route.
    std::erase_if(_standingReplies, [&](const Script& script) {
        return script.method.compare(method, Qt::CaseInsensitive) == 0 && script.path == path;
    });
    _standingReplies.push_back({method, path, std::move(reply)});
}

void BackendServer::queueReply(const QString& method, const QString& path, ScriptedReply reply)
{
    // Nothing is replaced here: two replies queued for one route answer its next two requests in
    // turn.
    _queuedReplies.push_back({method, path, std::move(reply)});
}

std::shared_ptr<ReplyHold> BackendServer::holdNext(const QString& method, const QString& path)
{
    auto hold = std::make_shared<ReplyHold>();
    // The list and the caller share the hold, so it lives on with the caller once _takeHold has
    // removed it from the list.
    _holds.push_back({method, path, hold});
    return hold;
}

void BackendServer::limitRequests(int count, ScriptedReply reply)
{
    // A new limit replaces a running one and does not add to it.
    _limitedRequests = count;
    _limitReply = std::move(reply);
}

void BackendServer::setConflictOnRepeatedKey(bool isConflict)
{
    _seedRoutes.setConflictOnRepeatedKey(isConflict);
}

void BackendServer::setResentOrdersAnswer(ResentOrdersAnswer answer)
{
    _seedRoutes.setResentOrdersAnswer(answer);
}

void BackendServer::setAutoLockTimeout(int seconds)
{
    _seedRoutes.setAutoLockTimeout(seconds);
}

void BackendServer::moveSeedPrinter(quint16 seedPort, quint16 port)
{
    _seedRoutes.moveSeedPrinter(seedPort, port);
}

QList<RecordedRequest> BackendServer::requests() const
{
    return _requests;
}

QList<RecordedRequest> BackendServer::requestsTo(const QString& method, const QString& path) const
{
    QList<RecordedRequest> matching;
    for (const RecordedRequest& request : _requests) {
        // The log keeps full paths, so the prefix comes off first; requests outside the API never
        // match.
        const auto relative = apiPath(request.path);
        if (relative && matchesRoute(method, path, request.method, *relative)) {
            matching.append(request);
        }
    }
    return matching;
}

void BackendServer::clearRequests()
{
    _requests.clear();
}

void BackendServer::keepBooksIn(const QString& path)
{
    // With no file yet, the present books stay as they are. An error thrown by the read itself
    // already names the file and passes through unchanged.
    if (const std::optional<Json> books = books_file::read(path)) {
        try {
            _seedRoutes.restoreBooks(*books);
        } catch (const std::exception& error) {
            throw std::runtime_error(QStringLiteral("the state file %1 holds no books this back end can read: %2")
                                         .arg(path, QString::fromUtf8(error.what()))
                                         .toStdString());
        }
    }
    // Set only once the books are restored. After a failure the path stays as it was, so
    // _writeBooks does not write over a file that could not be read.
    _booksPath = path;
}

// A failed write leaves the books of the last good one on disk; said each time.
void BackendServer::_writeBooks() const
{
    // The error must not leave this method: it runs while a reply is being chosen, and the request
    // still has to be answered.
    try {
        books_file::write(_booksPath, _seedRoutes.books());
    } catch (const std::exception& error) {
        qWarning().noquote() << "⚠️ [BackendServer]:" << error.what();
    }
}

void BackendServer::setPrintsRequests(bool printsRequests)
{
    _printsRequests = printsRequests;
}

// The reply is worked out at once, even if it goes out much later, so a held request has already
// had its effect on the books. Listeners to requestRecorded hear of it before the answer leaves.
// Returning true tells the base class that the request is taken care of.
bool BackendServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    RecordedRequest recorded = _record(request);
    if (_printsRequests) {
        QTextStream(stdout) << recorded.method << ' ' << recorded.path << Qt::endl;
    }
    // Moved, not copied, on its way out: the answer to a batch of orders is large.
    ScriptedReply reply = _replyFor(recorded);
    const std::shared_ptr<ReplyHold> hold = _takeHold(recorded);
    _requests.append(recorded);
    emit requestRecorded(recorded);
    if (hold) {
        // A hold goes before the reply's own isHeld. Its release sends directly and not through
        // _answerLater, so delayMs plays no part here.
        hold->hold(socket, [socket, reply = std::move(reply)]() { _send(socket, reply); });
    } else if (reply.isHeld) {
        _heldReplies.push_back({socket, std::move(reply)});
    } else {
        _answerLater(socket, std::move(reply));
    }
    return true;
}

void BackendServer::releaseHeldReplies()
{
    // The list is emptied before the loop starts, so no reply can be released twice. A released
    // reply still waits out its own delayMs.
    for (const HeldReply& held : std::exchange(_heldReplies, {})) {
        if (held.socket) {
            _answerLater(held.socket, held.reply);
        }
    }
}

// Answered from the event loop, never inside the server's read handler: the
// server owns the socket until that call returns. With the socket as context,
// a peer that gives up during a delay cancels the answer.
void BackendServer::_answerLater(QTcpSocket* socket, ScriptedReply reply)
{
    // Read before the reply is moved into the lambda, since the arguments of one call may be
    // evaluated in any order. A delay of 0 still goes through the event loop.
    const int delayMs = reply.delayMs;
    QTimer::singleShot(delayMs, socket, [socket, reply = std::move(reply)]() { _send(socket, reply); });
}

void BackendServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    _send(socket, noRoute());
    qWarning().noquote() << "⚠️ [BackendServer]: no handler for" << request.url().path();
}

RecordedRequest BackendServer::_record(const QHttpServerRequest& request)
{
    RecordedRequest recorded;
    const auto methodName =
        QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(static_cast<int>(request.method()));
    // The enum key "Get" becomes "GET". _replyFor compares with "GET" exactly and needs the upper
    // case.
    recorded.method = QString::fromLatin1(methodName).toUpper();
    recorded.path = request.url().path();
    // Percent escapes stay as they were sent, so an escaped "&" inside a value is not taken for a
    // separator.
    recorded.query = request.url().query(QUrl::FullyEncoded);
    for (const auto& [name, value] : request.headers()) {
        // Header names have no fixed case in HTTP; in lower case, one spelling finds them.
        recorded.headers.insert(QString::fromLatin1(name).toLower(), QString::fromUtf8(value));
    }
    recorded.body = request.body();
    return recorded;
}

// Chooses in a fixed order: 404 outside the API, the request limit, a queued reply, a standing
// one, then the seed routes. A late-answer script is the exception: the seed route runs too, and
// the script only shapes how its answer goes out.
ScriptedReply BackendServer::_replyFor(const RecordedRequest& request)
{
    const auto path = apiPath(request.path);
    if (!path) {
        return noRoute();
    }
    // Stands before the scripts, so a limited request uses up no queued reply.
    if (_limitedRequests > 0) {
        --_limitedRequests;
        return _limitReply;
    }
    std::optional<ScriptedReply> scripted = _takeQueuedReply(request.method, *path);
    if (!scripted) {
        scripted = _standingReply(request.method, *path);
    }
    // An ordinary script ends here, before the seed routes, so the request changes nothing in the
    // books.
    if (scripted && !scripted->isLateAnswer) {
        return *scripted;
    }
    ScriptedReply answer = _seedRoutes.answer(request, *path).value_or(noRoute());
    // Reads change nothing worth keeping (an approval's poll count at most).
    if (!_booksPath.isEmpty() && request.method != QLatin1String("GET")) {
        // Written before the reply goes out, so by the time a client sees its answer the write has
        // been tried.
        _writeBooks();
    }
    // Only delay and headers come from the script; status and body are the seed route's own. With
    // a delay of 3000, an order is booked now and confirmed three seconds later.
    if (scripted) {
        answer.delayMs = scripted->delayMs;
        answer.headers.append(scripted->headers);
    }
    return answer;
}

std::optional<ScriptedReply> BackendServer::_takeQueuedReply(const QString& method, const QString& path)
{
    // Takes the oldest queued reply whose route matches; those for other routes are passed over
    // and keep their place.
    const auto found = std::find_if(_queuedReplies.begin(), _queuedReplies.end(), [&](const Script& script) {
        return matchesRoute(script.method, script.path, method, path);
    });
    if (found == _queuedReplies.end()) {
        return std::nullopt;
    }
    // Moved out first, because erasing destroys the entry and makes the iterator invalid.
    ScriptedReply reply = std::move(found->reply);
    _queuedReplies.erase(found);
    return reply;
}

std::optional<ScriptedReply> BackendServer::_standingReply(const QString& method, const QString& path) const
{
    // The most recently set route wins where patterns overlap.
    for (auto script = _standingReplies.rbegin(); script != _standingReplies.rend(); ++script) {
        if (matchesRoute(script->method, script->path, method, path)) {
            return script->reply;
        }
    }
    return std::nullopt;
}

std::shared_ptr<ReplyHold> BackendServer::_takeHold(const RecordedRequest& request)
{
    const auto path = apiPath(request.path);
    // Holds that no longer wait for a request are dropped first, so that none of them catches this
    // one.
    std::erase_if(_holds, [](const Hold& hold) { return !hold.hold->isWaitingForRequest(); });
    const auto found = std::find_if(_holds.begin(), _holds.end(), [&](const Hold& hold) {
        return path && matchesRoute(hold.method, hold.path, request.method, *path);
    });
    if (found == _holds.end()) {
        return nullptr;
    }
    std::shared_ptr<ReplyHold> hold = found->hold;
    _holds.erase(found);
    return hold;
}

void BackendServer::_send(QTcpSocket* socket, const ScriptedReply& reply)
{
    if (reply.dropConnection) {
        socket->abort();
        return;
    }
    // A raw body goes out as it is, even if it is not JSON; otherwise the JSON body is written
    // out.
    const QByteArray body = reply.rawBody.value_or(QByteArray::fromStdString(reply.body.dump()));
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status)
        + "\r\nContent-Type: " + reply.contentType + "\r\nContent-Length: " + QByteArray::number(body.size());
    for (const auto& [name, value] : reply.headers) {
        head += "\r\n" + name + ": " + value;
    }
    head += "\r\n\r\n";
    if (reply.cutOffBody) {
        // Content-Length was taken from the whole body: of 100 bytes announced only 50 are sent,
        // and the peer can tell that the rest is missing.
        socket->write(head + body.left(body.size() / 2));
        // Unlike abort(), this sends what is still waiting to be written before it closes.
        socket->disconnectFromHost();
        return;
    }
    socket->write(head + body);
}

} // namespace dev_backend
