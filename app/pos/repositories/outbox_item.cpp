#include "pos/repositories/outbox_item.h"

#include "core/utils/json_parse.h"

#include <QFuture>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentMap>

#include <exception>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace {

const QString idColumn = QStringLiteral("id");
const QString clientUuidColumn = QStringLiteral("client_uuid");
const QString actionTypeColumn = QStringLiteral("action_type");
const QString payloadColumn = QStringLiteral("payload_json");
const QString statusColumn = QStringLiteral("status");
const QString retryCountColumn = QStringLiteral("retry_count");
const QString errorMessageColumn = QStringLiteral("error_message");
const QString createdAtColumn = QStringLiteral("created_at");
const QString lastAttemptAtColumn = QStringLiteral("last_attempt_at");

std::optional<QDateTime> readTime(const QVariant& value)
{
    if (value.isNull()) {
        return std::nullopt;
    }
    const QDateTime time = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    return time.isValid() ? std::optional<QDateTime>(time) : std::nullopt;
}

// Every column but the payload.
OutboxItem withoutPayload(const SqlRow& row)
{
    OutboxItem item;
    item.id = row.value(idColumn).toLongLong();
    item.clientUuid = row.value(clientUuidColumn).toString();
    item.actionType = row.value(actionTypeColumn).toString();
    item.status = row.value(statusColumn).toString();
    item.retryCount = row.value(retryCountColumn).toInt();
    const QVariant errorMessage = row.value(errorMessageColumn);
    if (!errorMessage.isNull()) {
        item.errorMessage = errorMessage.toString();
    }
    const std::optional<QDateTime> createdAt = readTime(row.value(createdAtColumn));
    item.createdAt = createdAt ? *createdAt : QDateTime::currentDateTime();
    item.lastAttemptAt = readTime(row.value(lastAttemptAtColumn));
    return item;
}

Json payloadOf(const SqlRow& row)
{
    return OutboxItem::decodePayload(row.value(payloadColumn).toString(),
                                     QStringLiteral("\"%1\"").arg(row.value(clientUuidColumn).toString()));
}

} // namespace

OutboxItem OutboxItem::fromRow(const SqlRow& row)
{
    OutboxItem item = withoutPayload(row);
    item.payload = payloadOf(row);
    return item;
}

// Two hundred payloads hold one thread for milliseconds, so they are decoded
// on several at once while this thread reads the other columns. Times are
// read on this thread only: turning local time into an instant takes the C
// library's time-zone lock, which threads would queue on.
QList<OutboxItem> OutboxItem::fromRows(const QList<SqlRow>& rows)
{
    std::vector<Json> payloads(rows.size());
    std::vector<std::exception_ptr> failures(rows.size());
    std::vector<qsizetype> positions(rows.size());
    std::iota(positions.begin(), positions.end(), 0);
    QFuture<void> decoding = QtConcurrent::map(positions, [&](qsizetype at) {
        try {
            payloads[at] = payloadOf(rows.at(at));
        } catch (...) {
            failures[at] = std::current_exception();
        }
    });
    // The decoding uses this frame's lists: it ends before they do.
    const auto waitForDecoding = qScopeGuard([&decoding] { decoding.waitForFinished(); });
    QList<OutboxItem> items;
    items.reserve(rows.size());
    for (const SqlRow& row : rows) {
        items.append(withoutPayload(row));
    }
    decoding.waitForFinished();
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
    for (qsizetype at = 0; at < items.size(); ++at) {
        items[at].payload = std::move(payloads[std::size_t(at)]);
    }
    return items;
}

// The parser's own message may quote the payload, and a payload may hold a
// PIN, so the error gives the position only.
Json OutboxItem::decodePayload(const QString& text, const QString& rowName)
{
    const auto fail = [&rowName](const QString& reason) {
        return std::runtime_error(QStringLiteral("Outbox row %1 has a payload that is not a JSON object (%2).")
                                      .arg(rowName, reason)
                                      .toStdString());
    };
    Json payload;
    try {
        payload = JsonParse::parse(text.toStdString());
    } catch (const Json::parse_error& error) {
        throw fail(QStringLiteral("unreadable at byte %1").arg(error.byte));
    }
    if (!payload.is_object()) {
        throw fail(QString::fromUtf8(payload.type_name()));
    }
    return payload;
}
