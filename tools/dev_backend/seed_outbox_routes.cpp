// What the seed back end does for a register draining its outbox: the batch of
// offline orders, and answering a repeated request as it was first answered.
#include "dev_backend/seed_routes.h"

#include "dev_backend/replies.h"

namespace dev_backend {

ScriptedReply SeedRoutes::_answerOnce(const RecordedRequest& request, const QString& path,
                                      const std::function<ScriptedReply()>& handle)
{
    const QString key = request.headers.value(QStringLiteral("x-idempotency-key"));
    if (key.isEmpty()) {
        return handle();
    }
    const QString replayKey = request.method + u' ' + path + u' ' + key;
    if (const auto first = _idempotentReplies.find(replayKey); first != _idempotentReplies.end()) {
        return _isConflictOnRepeatedKey
            ? replies::failure(409, "DUPLICATE_REQUEST", "This request has already been processed.")
            : first->second;
    }
    ScriptedReply reply = handle();
    if (reply.status >= 200 && reply.status < 300) {
        _idempotentReplies.emplace(replayKey, reply);
    }
    return reply;
}

void SeedRoutes::setConflictOnRepeatedKey(bool isConflict)
{
    _isConflictOnRepeatedKey = isConflict;
}

void SeedRoutes::setResentOrdersAnswer(ResentOrdersAnswer answer)
{
    _orders.setResentOrdersAnswer(answer);
}

ScriptedReply SeedRoutes::_syncOrders(const RecordedRequest& request, const QStringList&)
{
    return _orders.sync(request);
}

} // namespace dev_backend
