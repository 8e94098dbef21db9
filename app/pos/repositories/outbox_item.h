#pragma once

#include "core/storage/db.h"
#include "core/utils/json.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// One row of the outbox as read back. `synced_at` is not carried.
struct OutboxItem {
    qint64 id = 0;
    QString clientUuid;
    QString actionType;
    Json payload = Json::object();
    QString status;
    int retryCount = 0;
    std::optional<QString> errorMessage;
    QDateTime createdAt;
    std::optional<QDateTime> lastAttemptAt;

    // Fails when `payload_json` is not a JSON object. A `created_at` that is
    // not ISO-8601 reads as the time of reading; such a `last_attempt_at` as absent.
    static OutboxItem fromRow(const SqlRow& row);
    // Every row, in order, read on several threads at once; fails as reading
    // them one by one would, with the first unreadable row's error.
    static QList<OutboxItem> fromRows(const QList<SqlRow>& rows);
    // Reads stored payload text, which must be a JSON object; `rowName`
    // names the row in the error. The error never quotes the payload.
    static Json decodePayload(const QString& text, const QString& rowName);
};
