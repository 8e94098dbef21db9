/*
 * Moves outbox rows between statuses around a send. Rows are claimed with take before the request,
 * and the other writes record what came of it through the repository's markTaken, so take has to
 * come first. A failure's status follows from the kind of error and the retry count, and a wait
 * the back end asked for goes into the shared holds.
 */
#include "pos/services/outbox_row_marker.h"

#include "core/constants/outbox_statuses.h"
#include "engine/while_alive.h"
#include "pos/repositories/outbox_repository.h"
#include "pos/services/outbox_log.h"
#include "pos/services/outbox_retry_holds.h"

namespace {

const QString unopenablePinMessage = QStringLiteral("Stored PIN cannot be unsealed.");

// A refusal on the fifth attempt (retry count 4 before it) gives the row up.
constexpr int deadLetterFromRetryCount = 4;

QStringList keysOf(const QList<OutboxItem>& rows)
{
    QStringList keys;
    keys.reserve(rows.size());
    for (const OutboxItem& row : rows) {
        keys.append(row.clientUuid);
    }
    return keys;
}

} // namespace

QString OutboxRowMarker::statusAfterFailure(const std::optional<ApiException>& error, int retryCount)
{
    // A verdict at retry count 3 gives failed and at 4 dead letter. Without an ApiException the
    // row stays failed however high the count.
    return error && error->isVerdict() ? statusAfterRefusal(retryCount) : OutboxStatuses::failed;
}

QString OutboxRowMarker::statusAfterRefusal(int retryCount)
{
    return retryCount >= deadLetterFromRetryCount ? OutboxStatuses::deadLetter : OutboxStatuses::failed;
}

OutboxRowMarker::OutboxRowMarker(const QObject& owner, OutboxRepository& outbox, OutboxRetryHolds& holds)
    : _owner(&owner)
    , _outbox(outbox)
    , _holds(holds)
{
}

QCoro::Task<QList<OutboxItem>> OutboxRowMarker::take(QList<OutboxItem> rows)
{
    QStringList keys = keysOf(rows);
    QList<OutboxItem> taken = co_await whileAlive(_owner, _outbox.take(keys));
    if (taken.size() < rows.size()) {
        // Removing the keys that came back leaves the rows no longer waiting: of A, B and C with A
        // and C taken, the log names B.
        for (const OutboxItem& row : taken) {
            keys.removeOne(row.clientUuid);
        }
        OutboxLog::sending(QStringLiteral("No longer waiting, not sent: %1").arg(keys.join(QStringLiteral(", "))));
    }
    co_return taken;
}

QCoro::Task<> OutboxRowMarker::putBack(QList<OutboxItem> rows)
{
    if (!rows.isEmpty()) {
        co_await whileAlive(_owner, _outbox.markTaken(keysOf(rows), OutboxStatuses::pending));
    }
}

QCoro::Task<> OutboxRowMarker::mark(QString clientUuid, QString status, std::optional<QString> errorMessage)
{
    QStringList row{std::move(clientUuid)};
    co_await whileAlive(_owner, _outbox.markTaken(std::move(row), std::move(status), std::move(errorMessage)));
}

QCoro::Task<> OutboxRowMarker::markFailed(QString clientUuid, int retryCount, QString message,
                                          std::optional<ApiException> error)
{
    // The hold is entered before the status is written, so it is already in force when the row
    // counts as waiting again. It also needs `clientUuid`, which is moved away below.
    if (error && error->kind() == ApiException::Kind::transient && error->retryAfter()) {
        _holds.holdAfter(clientUuid, *error->retryAfter());
    }
    const QString status = statusAfterFailure(error, retryCount);
    co_await mark(std::move(clientUuid), status, std::move(message));
}

QCoro::Task<> OutboxRowMarker::giveUpUnopenable(const OutboxItem& row)
{
    OutboxLog::warning(QStringLiteral("%1 %2: %3").arg(row.actionType, row.clientUuid, unopenablePinMessage));
    // The retry count plays no part: the row goes to dead letter at once, even on its first
    // attempt.
    co_await mark(row.clientUuid, OutboxStatuses::deadLetter, unopenablePinMessage);
}
