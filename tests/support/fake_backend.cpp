/*
 * Runs a BackendServer inside the test process and passes the calls of a test on to it. The
 * constructor already starts it listening, so port() and apiBaseUrl() can be asked straight away.
 * Scripted replies, holds and recorded requests are all kept by the server, and end with this
 * object.
 */
#include "support/fake_backend.h"

#include "dev_backend/backend_server.h"
#include "support/wait_until.h"

#include <QHostAddress>

namespace test {

FakeBackend::FakeBackend()
    : _server(std::make_unique<dev_backend::BackendServer>())
{
    _server->listenOnLoopback(QHostAddress(QHostAddress::LocalHost));
}

// Defined here because the header only forward-declares BackendServer, and unique_ptr needs the
// whole type to delete it.
FakeBackend::~FakeBackend() = default;

quint16 FakeBackend::port() const
{
    return _server->port();
}

QString FakeBackend::apiBaseUrl() const
{
    return _server->apiBaseUrl();
}

void FakeBackend::setReply(const QString& method, const QString& path, ScriptedReply reply)
{
    _server->setReply(method, path, std::move(reply));
}

void FakeBackend::queueReply(const QString& method, const QString& path, ScriptedReply reply)
{
    _server->queueReply(method, path, std::move(reply));
}

void FakeBackend::releaseHeldReplies()
{
    _server->releaseHeldReplies();
}

std::shared_ptr<ReplyHold> FakeBackend::holdNext(const QString& method, const QString& path)
{
    return _server->holdNext(method, path);
}

void FakeBackend::limitRequests(int count, ScriptedReply reply)
{
    _server->limitRequests(count, std::move(reply));
}

void FakeBackend::setConflictOnRepeatedKey(bool isConflict)
{
    _server->setConflictOnRepeatedKey(isConflict);
}

void FakeBackend::setResentOrdersAnswer(ResentOrdersAnswer answer)
{
    _server->setResentOrdersAnswer(answer);
}

QList<RecordedRequest> FakeBackend::requests() const
{
    return _server->requests();
}

QList<RecordedRequest> FakeBackend::requestsTo(const QString& method, const QString& path) const
{
    return _server->requestsTo(method, path);
}

void FakeBackend::clearRequests()
{
    _server->clearRequests();
}

bool FakeBackend::waitForRequests(const QString& method, const QString& path, qsizetype count)
{
    // Requests recorded before this call count too, unless clearRequests() dropped them: with one
    // already there and a count of 2, one more is enough.
    return waitUntil(_server.get(), &dev_backend::BackendServer::requestRecorded,
                     [this, &method, &path, count] { return requestsTo(method, path).size() >= count; });
}

dev_backend::BackendServer& FakeBackend::server()
{
    return *_server;
}

} // namespace test
