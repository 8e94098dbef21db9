#pragma once

#include "core/storage/db.h"
#include "core/utils/json.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <string_view>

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
    // Every row `sql` selects, in order: it selects `columns` from the outbox.
    // Fails as reading the rows one by one would, with the first unreadable
    // row's error.
    static QList<OutboxItem> readAll(Db& database, const QString& sql, const QVariantList& values);
    // Reads stored payload text, which must be a JSON object; `rowName`
    // names the row in the error. The error never quotes the payload.
    static Json decodePayload(const QString& text, const QString& rowName);
    static Json decodePayload(std::string_view utf8Text, const QString& rowName);

    // The outbox's columns, in the order readAll reads them.
    static constexpr const char* columns =
        "id, client_uuid, action_type, payload_json, status, retry_count, error_message, created_at, last_attempt_at";
};
