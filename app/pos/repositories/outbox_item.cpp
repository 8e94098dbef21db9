#include "pos/repositories/outbox_item.h"

#include "core/utils/json_parse.h"

#include <QFuture>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentMap>

#include <charconv>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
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

std::optional<QString> nullableText(const QVariant& value)
{
    return value.isNull() ? std::nullopt : std::optional<QString>(value.toString());
}

// Text as the column held it; a NULL column has none.
std::optional<QString> nullableText(std::string_view text)
{
    return text.data() == nullptr ? std::nullopt
                                  : std::optional<QString>(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

// A whole number, or 0 when the text is none.
qint64 integerOf(std::string_view text)
{
    qint64 number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size() ? number : 0;
}

std::optional<QDateTime> readTime(const std::optional<QString>& text)
{
    if (!text) {
        return std::nullopt;
    }
    const QDateTime time = QDateTime::fromString(*text, Qt::ISODateWithMs);
    return time.isValid() ? std::optional<QDateTime>(time) : std::nullopt;
}

// The times as read, turned into instants.
void setTimes(OutboxItem& item, const std::optional<QString>& createdAt, const std::optional<QString>& lastAttemptAt)
{
    const std::optional<QDateTime> created = readTime(createdAt);
    item.createdAt = created ? *created : QDateTime::currentDateTime();
    item.lastAttemptAt = readTime(lastAttemptAt);
}

QString rowNameOf(const QString& clientUuid)
{
    return QStringLiteral("\"%1\"").arg(clientUuid);
}

// A row of the outbox as scanned: its times and payload still as text.
struct ScannedRow {
    OutboxItem item;
    std::optional<QString> createdAt;
    std::optional<QString> lastAttemptAt;
    std::string payload;
};

// The columns of `OutboxItem::columns`, by position.
enum Column {
    atId,
    atClientUuid,
    atActionType,
    atPayload,
    atStatus,
    atRetryCount,
    atErrorMessage,
    atCreatedAt,
    atLastAttemptAt
};

ScannedRow scannedRow(const std::vector<std::string_view>& columns)
{
    ScannedRow row;
    row.item.id = integerOf(columns[atId]);
    row.item.clientUuid = nullableText(columns[atClientUuid]).value_or(QString());
    row.item.actionType = nullableText(columns[atActionType]).value_or(QString());
    row.item.status = nullableText(columns[atStatus]).value_or(QString());
    row.item.retryCount = int(integerOf(columns[atRetryCount]));
    row.item.errorMessage = nullableText(columns[atErrorMessage]);
    row.createdAt = nullableText(columns[atCreatedAt]);
    row.lastAttemptAt = nullableText(columns[atLastAttemptAt]);
    row.payload = columns[atPayload];
    return row;
}

} // namespace

OutboxItem OutboxItem::fromRow(const SqlRow& row)
{
    OutboxItem item;
    item.id = row.value(idColumn).toLongLong();
    item.clientUuid = row.value(clientUuidColumn).toString();
    item.actionType = row.value(actionTypeColumn).toString();
    item.status = row.value(statusColumn).toString();
    item.retryCount = row.value(retryCountColumn).toInt();
    item.errorMessage = nullableText(row.value(errorMessageColumn));
    setTimes(item, nullableText(row.value(createdAtColumn)), nullableText(row.value(lastAttemptAtColumn)));
    item.payload = decodePayload(row.value(payloadColumn).toString(), rowNameOf(item.clientUuid));
    return item;
}

// The rows are scanned as the database holds their text. Two hundred payloads
// hold one thread for milliseconds, so they are decoded on several at once
// while this thread reads the times: turning local time into an instant takes
// the C library's time-zone lock, which threads would queue on.
QList<OutboxItem> OutboxItem::readAll(Db& database, const QString& sql, const QVariantList& values)
{
    std::vector<ScannedRow> rows;
    database.scanTextDirect(
        sql, values, [&rows](const std::vector<std::string_view>& columns) { rows.push_back(scannedRow(columns)); });
    std::vector<std::exception_ptr> failures(rows.size());
    QFuture<void> decoding = QtConcurrent::map(rows, [&rows, &failures](ScannedRow& row) {
        try {
            row.item.payload = decodePayload(row.payload, rowNameOf(row.item.clientUuid));
        } catch (...) {
            failures[std::size_t(&row - rows.data())] = std::current_exception();
        }
    });
    // The decoding uses this frame's lists: it ends before they do.
    const auto waitForDecoding = qScopeGuard([&decoding] { decoding.waitForFinished(); });
    for (ScannedRow& row : rows) {
        setTimes(row.item, row.createdAt, row.lastAttemptAt);
    }
    decoding.waitForFinished();
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
    QList<OutboxItem> items;
    items.reserve(qsizetype(rows.size()));
    for (ScannedRow& row : rows) {
        items.append(std::move(row.item));
    }
    return items;
}

// The parser's own message may quote the payload, and a payload may hold a
// PIN, so the error gives the position only.
Json OutboxItem::decodePayload(const QString& text, const QString& rowName)
{
    return decodePayload(std::string_view(text.toStdString()), rowName);
}

Json OutboxItem::decodePayload(std::string_view text, const QString& rowName)
{
    const auto fail = [&rowName](const QString& reason) {
        return std::runtime_error(QStringLiteral("Outbox row %1 has a payload that is not a JSON object (%2).")
                                      .arg(rowName, reason)
                                      .toStdString());
    };
    Json payload;
    try {
        payload = JsonParse::parse(text);
    } catch (const Json::parse_error& error) {
        throw fail(QStringLiteral("unreadable at byte %1").arg(error.byte));
    }
    if (!payload.is_object()) {
        throw fail(QString::fromUtf8(payload.type_name()));
    }
    return payload;
}
