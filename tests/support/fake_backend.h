#pragma once

#include "core/utils/json.h"
#include "dev_backend/order_book.h"
#include "dev_backend/recorded_request.h"
#include "dev_backend/reply_hold.h"
#include "dev_backend/scripted_reply.h"

#include <QList>
#include <QString>

#include <memory>
#include <utility>

namespace dev_backend {
class BackendServer;
}

namespace test {

using RecordedRequest = dev_backend::RecordedRequest;
using ScriptedReply = dev_backend::ScriptedReply;
using ReplyHold = dev_backend::ReplyHold;
using ResentOrdersAnswer = dev_backend::ResentOrdersAnswer;

// A scripted reply with a JSON body.
inline ScriptedReply jsonReply(int status, Json body)
{
    ScriptedReply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

// The back end in process on 127.0.0.1 (any free port), serving the seed routes of
// the development back end, with scripted replies and faults for tests.
class FakeBackend {
public:
    FakeBackend();
    ~FakeBackend();
    FakeBackend(const FakeBackend&) = delete;
    FakeBackend& operator=(const FakeBackend&) = delete;

    quint16 port() const;
    QString apiBaseUrl() const; // "http://127.0.0.1:<port>/api/pos/v1"

    // Replies for a route; `path` is relative to /api/pos/v1 and may contain {id}-style
    // wildcards ("/orders/*/void"). A scripted reply wins over the seed routes.
    void setReply(const QString& method, const QString& path, ScriptedReply reply); // every time
    void queueReply(const QString& method, const QString& path,
                    ScriptedReply reply); // next call only (FIFO), then falls back
    // The answer to the next call on the route (seed, scripted or fault) waits
    // until the test releases the hold.
    std::shared_ptr<ReplyHold> holdNext(const QString& method, const QString& path);

    // Answers the replies scripted with isHeld, in arrival order.
    void releaseHeldReplies();
    // The next `count` requests of any route get `reply` and change nothing; 0 ends it.
    void limitRequests(int count, ScriptedReply reply);
    // A request repeated under its idempotency key is answered 409 instead of
    // with its first answer.
    void setConflictOnRepeatedKey(bool isConflict);
    // A batch of offline orders that resends orders already held is answered
    // "duplicate" (the default), or 409 with or without a result per order.
    void setResentOrdersAnswer(ResentOrdersAnswer answer);

    QList<RecordedRequest> requests() const;                                             // in arrival order
    QList<RecordedRequest> requestsTo(const QString& method, const QString& path) const; // path relative to /api/pos/v1
    void clearRequests();
    // Runs the event loop until `count` requests to the route have arrived (held
    // ones included); false when they never do (see hangTimeout).
    bool waitForRequests(const QString& method, const QString& path, qsizetype count = 1);

    // Emits requestRecorded as each request arrives, before its reply goes out.
    dev_backend::BackendServer& server();

private:
    std::unique_ptr<dev_backend::BackendServer> _server;
};

} // namespace test
