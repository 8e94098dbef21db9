#pragma once

#include "core/api/api_exception.h"
#include "pos/repositories/outbox_item.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

class OutboxRepository;
class OutboxRetryHolds;

// The status writes every sender makes on the rows it sends: taking them for
// sending, their result, a failed send (held when the back end asked to wait)
// and giving up a row whose stored PIN cannot be opened. Only rows still
// waiting are taken, and a result is written only on a row still taken: one
// withdrawn meanwhile (a void, a waste close) stays withdrawn. A failing write
// reaches the caller, and OwnerGone once the owner is destroyed during one.
class OutboxRowMarker {
public:
    // The status a row takes after its send failed: a refusal gives it up on
    // its fifth attempt, anything else (no answer, a 5xx, 408 or 429, a reply
    // that cannot be used) leaves it to be tried again for as long as it takes.
    static QString statusAfterFailure(const std::optional<ApiException>& error, int retryCount);
    static QString statusAfterRefusal(int retryCount);

    // Every collaborator must outlive `owner`; the marker stops touching them
    // once `owner` is gone.
    OutboxRowMarker(const QObject& owner, OutboxRepository& outbox, OutboxRetryHolds& holds);

    // Takes the rows that still wait ("pending", "failed") and marks them
    // "syncing", reading them as stored now; yields those taken, in order.
    QCoro::Task<QList<OutboxItem>> take(QList<OutboxItem> rows);
    // Rows taken but not sent go back to waiting, no retry counted.
    QCoro::Task<> putBack(QList<OutboxItem> rows);
    QCoro::Task<> mark(QString clientUuid, QString status, std::optional<QString> errorMessage = std::nullopt);
    // A send failed with `message`; `error` is the back end's answer, none
    // when there was none. A "Retry-After" with a 408 or 429 holds the row.
    QCoro::Task<> markFailed(QString clientUuid, int retryCount, QString message, std::optional<ApiException> error);
    // Gives up a row whose stored PIN cannot be opened: it is never sent.
    QCoro::Task<> giveUpUnopenable(const OutboxItem& row);

private:
    QPointer<const QObject> _owner;
    OutboxRepository& _outbox;
    OutboxRetryHolds& _holds;
};
