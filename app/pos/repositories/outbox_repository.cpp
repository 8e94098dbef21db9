/*
 * Keeps the queue of actions for the back end in the `pos_outbox` table and moves its rows through
 * their statuses. A new row starts as pending, `take` turns pending or failed rows into syncing
 * ones, and `markTaken` records the outcome only where a row is still syncing. The `OutboxRows`
 * functions work on a `Db` handed to them, so a caller can combine several in one job; the
 * `OutboxRepository` coroutines wrap such work into jobs for the database service. When the back
 * end assigns ids, the patch functions write them into the payloads of unsent rows.
 * `UnconfirmedWork` is a snapshot of which orders the unfinished rows still name.
 */
#include "pos/repositories/outbox_repository.h"

#include "core/constants/outbox_actions.h"
#include "core/constants/outbox_statuses.h"
#include "core/constants/server_row_key.h"
#include "core/storage/local_database_service.h"
#include "core/storage/sql_text_list.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace {

const QString countColumn = QStringLiteral("count");
const QString idColumn = QStringLiteral("id");
const QString clientUuidColumn = QStringLiteral("client_uuid");
const QString actionTypeColumn = QStringLiteral("action_type");
const QString payloadColumn = QStringLiteral("payload_json");

constexpr int pendingItemsLimit = 200;
constexpr int recentItemsLimit = 100;

const QString insertSql =
    QStringLiteral("INSERT INTO pos_outbox (client_uuid, action_type, payload_json, status, retry_count, created_at) "
                   "VALUES (?, ?, ?, ?, 0, ?)");
// REPLACE deletes a conflicting row before inserting, so columns not listed here, such as
// `error_message` and `synced_at`, fall back to their defaults instead of keeping the old row's
// values.
const QString replaceSql = QStringLiteral(
    "INSERT OR REPLACE INTO pos_outbox (client_uuid, action_type, payload_json, status, retry_count, created_at) "
    "VALUES (?, ?, ?, ?, 0, ?)");
const QString cancelSql = QStringLiteral("UPDATE pos_outbox SET status = ? WHERE id = ?");
const QString cancelCreationSql = QStringLiteral(
    "UPDATE pos_outbox SET status = ? WHERE client_uuid = ? AND action_type IN (?, ?) AND status IN (?, ?)");
// A refund is canceled in three statuses, while a checkout or fire row is canceled in two only.
// The values are bound by position, so a change to either branch must be matched in
// `cancelQueuedOrderWork`.
const QString cancelOrderWorkSql =
    QStringLiteral("UPDATE pos_outbox SET status = ? WHERE json_extract(payload_json, '$.order_client_uuid') = ? "
                   "AND ((action_type = ? AND status IN (?, ?, ?)) OR (action_type IN (?, ?) AND status IN (?, ?)))");
const QString heldOrderWorkSql =
    QStringLiteral("SELECT 1 FROM pos_outbox WHERE json_extract(payload_json, '$.order_client_uuid') = ? "
                   "AND action_type IN (?, ?) AND status = ? LIMIT 1");
const QString heldCreationSql =
    QStringLiteral("SELECT 1 FROM pos_outbox WHERE client_uuid = ? AND action_type = ? AND status IN (?, ?) LIMIT 1");
// Takes settlements in every status but canceled, so ones already synced are returned too.
const QString settlementsSql = QStringLiteral("SELECT id, client_uuid, payload_json, created_at\n"
                                              "FROM pos_outbox\n"
                                              "WHERE action_type = ? AND status != ?\n"
                                              "ORDER BY created_at DESC");
const QString requeueSql = QStringLiteral("UPDATE pos_outbox SET status = ? WHERE status = ?");
const QString pruneSql = QStringLiteral("DELETE FROM pos_outbox WHERE status IN (?, ?) AND created_at < ?");
// 604800 seconds, or seven days, counted from `created_at` and not from the end of the work: a row
// queued eight days ago and synced today goes at the next pruning.
constexpr qint64 prunedAfterSeconds = 7 * 24 * 60 * 60;
// The marks, each for one row (the key bound last) and for many rows (their
// keys bound last as one list).
struct MarkStatements {
    // Binds four values: the status, the same time twice (for `synced_at` and `last_attempt_at`),
    // then the rows. The other two bind the status, the error message, the time, then the rows.
    // `mark` depends on these orders.
    QString synced;
    QString failed;
    QString other;

    explicit MarkStatements(const QString& rows)
        : synced(QStringLiteral("UPDATE pos_outbox SET status = ?, synced_at = ?, last_attempt_at = ?, "
                                "error_message = NULL WHERE %1")
                     .arg(rows))
        , failed(QStringLiteral("UPDATE pos_outbox SET status = ?, retry_count = retry_count + 1, error_message = ?, "
                                "last_attempt_at = ? WHERE %1")
                     .arg(rows))
        , other(QStringLiteral("UPDATE pos_outbox SET status = ?, error_message = ?, last_attempt_at = ? WHERE %1")
                    .arg(rows))
    {
    }
};
// Both forms take the same values in the same order, because the list form below has its status
// condition written into the text instead of bound. This lets `mark` serve either one.
const MarkStatements markOneRow(QStringLiteral("client_uuid = ?"));
// A pass writes what became of the rows it took only on rows it still holds:
// one withdrawn meanwhile stays withdrawn.
const MarkStatements markTakenRows(
    QStringLiteral("status = '%1' AND client_uuid IN (SELECT value FROM json_each(?))").arg(OutboxStatuses::syncing));
// Rows the drain still has to send: "pending" and "failed" ones.
const QVariantList unsentStatuses{OutboxStatuses::pending, OutboxStatuses::failed};

// Taking rows for sending reads them as it marks them, in one statement: what
// is sent is what was stored when the pass took it.
const QString takeSql = QStringLiteral("UPDATE pos_outbox SET status = ?, error_message = NULL, last_attempt_at = ? "
                                       "WHERE client_uuid IN (SELECT value FROM json_each(?)) AND status IN (?, ?) "
                                       "RETURNING %1")
                            .arg(QLatin1String(OutboxItem::columns));
const QString pendingItemsSql =
    QStringLiteral("SELECT %1 FROM pos_outbox WHERE status IN (?, ?) ORDER BY id ASC LIMIT ?")
        .arg(QLatin1String(OutboxItem::columns));
const QString recentItemsSql =
    QStringLiteral("SELECT %1 FROM pos_outbox ORDER BY id DESC LIMIT ?").arg(QLatin1String(OutboxItem::columns));
// The action types travel as one JSON array in a single bound value, so the statement stays the
// same however many types are asked for.
const QString notThroughOfTypesSql =
    QStringLiteral("SELECT 1 FROM pos_outbox WHERE status IN (?, ?, ?) AND action_type IN (SELECT value FROM "
                   "json_each(?)) LIMIT 1");
const QString pendingCountSql = QStringLiteral("SELECT COUNT(*) as count FROM pos_outbox WHERE status IN (?, ?)");
// One statement yields both numbers, so they describe the same state of the table. Rows being sent
// are in neither of them.
const QString countsSql = QStringLiteral("SELECT (SELECT COUNT(*) FROM pos_outbox WHERE status IN (?, ?)) AS pending, "
                                         "(SELECT COUNT(*) FROM pos_outbox WHERE status = ?) AS dead_letter");
// Selects all columns, `synced_at` included, so that a row read this way can later be handed to
// `restore` whole. `OutboxItem::fromRow` reads by column name and does not depend on their order.
const QString itemSql = QStringLiteral("SELECT * FROM pos_outbox WHERE client_uuid = ? LIMIT 1");
// A shift begins either with its own opening row, whose key is the shift's, or with the handover
// of the shift before it, which carries the new shift's key in its payload. The oldest match wins.
const QString shiftOpeningSql =
    QStringLiteral("SELECT * FROM pos_outbox\n"
                   "WHERE (action_type = ? AND client_uuid = ?)\n"
                   "   OR (action_type = ? AND json_extract(payload_json, '$.new_shift_uuid') = ?)\n"
                   "ORDER BY id ASC LIMIT 1");
const QString updatePayloadSql = QStringLiteral("UPDATE pos_outbox SET payload_json = ? WHERE client_uuid = ?");
const QString updatePayloadByIdSql = QStringLiteral("UPDATE pos_outbox SET payload_json = ? WHERE id = ?");
// Work still on its way to the back end names an order by its row key, by its
// "srv_" key, by "order_id" in the payload or by "order_client_uuid". Every
// waiting row is read once, its payload searched as the stored text.
const QString unconfirmedRowsSql =
    QStringLiteral("SELECT client_uuid, payload_json FROM pos_outbox WHERE status IN (?, ?, ?)");
const QVariantList unconfirmedStatuses{OutboxStatuses::pending, OutboxStatuses::syncing, OutboxStatuses::failed};

// Unsent rows of the given action types; `%1` takes one "?" per type.
const QString unsentOfTypesSql = QStringLiteral(
    "SELECT id, action_type, payload_json FROM pos_outbox WHERE status IN (?, ?) AND action_type IN (%1)");

// Queued work that names an order made offline by its client key.
const QStringList refundActions{OutboxActions::orderRefund};
// Queued work that names a customer made offline by its client key.
const QStringList customerActions{OutboxActions::orderCreate, OutboxActions::orderCheckout, OutboxActions::khataSettle,
                                  OutboxActions::customerUpdate};
// Queued work that names a shift opened offline by its client key.
const QStringList shiftActions{OutboxActions::orderCreate,     OutboxActions::orderCheckout,
                               OutboxActions::cashDrop,        OutboxActions::shiftClose,
                               OutboxActions::shiftCloseWaste, OutboxActions::shiftHandover};

QString now()
{
    // Local time in a fixed-width form, so comparing two such texts compares their clock times.
    // The sorting of settlements and the age limit in `pruneFinishedRows` work on the text and
    // need this one format.
    return QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
}

// `rows` is the bound value that picks the rows: a key or a list of keys.
void mark(Db& database, const MarkStatements& statements, const QString& rows, const QString& status,
          const std::optional<QString>& errorMessage, const QString& time)
{
    // Only a synced row gets `synced_at`, and its old error is cleared whatever `errorMessage`
    // holds.
    if (status == OutboxStatuses::synced) {
        database.exec(statements.synced, {status, time, time, rows});
    } else if (status == OutboxStatuses::failed) {
        // The one branch that raises `retry_count`. Any other status leaves the count as it was,
        // so putting a row back to pending does not use up a try.
        database.exec(statements.failed, {status, sqlNullable(errorMessage), time, rows});
    } else {
        database.exec(statements.other, {status, sqlNullable(errorMessage), time, rows});
    }
}

// Every whole number written right after `"order_id":` in payload text.
void collectNamedOrderIds(std::string_view payload, QSet<qint64>& ids)
{
    // There is no space after the colon because `encodePayload` stores compact JSON; a change to
    // that layout would make this search miss the ids. The label is found at any depth. Inside a
    // string value its quotes are stored escaped, so it does not match there.
    constexpr std::string_view label = "\"order_id\":";
    for (std::size_t at = payload.find(label); at != std::string_view::npos; at = payload.find(label, at + 1)) {
        const std::size_t digits = at + label.size();
        std::size_t end = digits;
        while (end < payload.size() && payload[end] >= '0' && payload[end] <= '9') {
            ++end;
        }
        // The number must be followed by something, as in `"order_id":12,`.
        qint64 id = 0;
        // `end > digits` drops values that do not start with a digit, such as null, a negative
        // number or a quoted one. `from_chars` reports a number too large for 64 bits, which is
        // dropped as well. From `{"order_id":12}` the loop stops at the brace and 12 is kept.
        if (end > digits && end < payload.size()
            && std::from_chars(payload.data() + digits, payload.data() + end, id).ec == std::errc()) {
            ids.insert(id);
        }
    }
}

// Every JSON string written right after `"order_client_uuid":`, quotes and
// escapes as stored.
void collectNamedClientUuids(std::string_view payload, QSet<QString>& keys)
{
    constexpr std::string_view label = "\"order_client_uuid\":\"";
    for (std::size_t at = payload.find(label); at != std::string_view::npos; at = payload.find(label, at + 1)) {
        // Points at the opening quote, the last character of the label, so that the key is stored
        // with both its quotes. `UnconfirmedWork::names` looks keys up in that same form.
        const std::size_t opening = at + label.size() - 1;
        std::size_t end = opening + 1;
        while (end < payload.size() && payload[end] != '"') {
            // A backslash and the character after it are stepped over together, so an escaped
            // quote does not end the key: `"a\"b"` is taken whole.
            end += payload[end] == '\\' ? 2 : 1;
        }
        // Without a closing quote the key is dropped. After a trailing backslash `end` can lie one
        // past the size, which is why this tests for less and not for inequality.
        if (end < payload.size()) {
            const std::string_view key = payload.substr(opening, end - opening + 1);
            keys.insert(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())));
        }
    }
}

// Compact, keys in insertion order: the server order merge searches this text.
QString encodePayload(const Json& payload)
{
    // `OutboxItem::decodePayload` refuses anything but an object, so a payload of another kind is
    // stopped here, before its statement runs, and not when the row is read back.
    if (!payload.is_object()) {
        throw std::invalid_argument("An outbox payload must be a JSON object.");
    }
    return QString::fromStdString(payload.dump());
}

// A member that is there and not null.
const Json* member(const Json& object, const char* key)
{
    // The pointer leads into `object` and must not be used after a member is added there, as that
    // may move the others. A value that is not an object has no members and gives null.
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

bool isText(const Json* value, const QString& text)
{
    return value != nullptr && value->is_string() && QString::fromStdString(value->get<std::string>()) == text;
}

// Payload numbers may have been written as integers, reals or digit texts.
std::optional<qint64> integerOf(const Json* value)
{
    if (value == nullptr) {
        return std::nullopt;
    }
    // Comes before the test for integers, which also holds for unsigned numbers: reading a value
    // above the 64-bit signed maximum there would wrap to a negative one.
    if (value->is_number_unsigned()) {
        const auto number = value->get<quint64>();
        return number <= static_cast<quint64>(std::numeric_limits<qint64>::max())
            ? std::optional<qint64>(qint64(number))
            : std::nullopt;
    }
    if (value->is_number_integer()) {
        return value->get<qint64>();
    }
    if (value->is_number_float()) {
        // Cuts towards zero, so 12.9 gives 12 and -0.5 gives 0.
        const double number = std::trunc(value->get<double>());
        // Just below 2^63, about 9.223e18. Converting a real outside the range of `qint64` is
        // undefined, so larger ones, infinities and NaN count as no number.
        constexpr double limit = 9.2e18;
        return std::isfinite(number) && std::fabs(number) < limit ? std::optional<qint64>(qint64(number))
                                                                  : std::nullopt;
    }
    if (value->is_string()) {
        bool isNumber = false;
        // Takes whole numbers only: " 12 " gives 12, while "12.0" and an empty text give nothing.
        const qint64 number = QString::fromStdString(value->get<std::string>()).trimmed().toLongLong(&isNumber);
        return isNumber ? std::optional<qint64>(number) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<qint64> integerMember(const Json& object, const char* key)
{
    return integerOf(member(object, key));
}

// Each server line entry is used once: first by position (the line's own
// `line_index`, else its place in the list), then each line still unmatched
// takes the first unused entry with its menu id.
void assignServerLineIds(Json& lines, const Json& serverLines)
{
    // Both lists are indexed by position and updated by `assign` alone, which keeps an entry from
    // being given to two lines and tells the second pass which lines are done.
    std::vector<bool> isUsed(serverLines.size(), false);
    std::vector<bool> isMatched(lines.size(), false);
    const auto assign = [&](std::size_t line, std::size_t entry) {
        const Json* serverLineId = member(serverLines[entry], "order_menu_id");
        const std::optional<qint64> id = integerOf(serverLineId);
        // An entry without a readable id still counts as matched, and the line's `order_menu_id`
        // becomes null instead of keeping its earlier value.
        lines[line]["order_menu_id"] = id ? Json(*id) : Json(nullptr);
        isUsed[entry] = true;
        isMatched[line] = true;
    };
    const auto firstUnused = [&](const auto& matches) -> std::optional<std::size_t> {
        for (std::size_t entry = 0; entry < serverLines.size(); ++entry) {
            if (!isUsed[entry] && serverLines[entry].is_object() && matches(serverLines[entry])) {
                return entry;
            }
        }
        return std::nullopt;
    };
    for (std::size_t line = 0; line < lines.size(); ++line) {
        if (!lines[line].is_object()) {
            continue;
        }
        // The third line without a `line_index` looks for the entry whose `line_index` is 2. An
        // entry lacking that member is never matched by position, as an absent number equals none;
        // it is left for the second pass.
        const qint64 position = integerMember(lines[line], "line_index").value_or(qint64(line));
        if (const auto entry = firstUnused(
                [position](const Json& server) { return integerMember(server, "line_index") == position; })) {
            assign(line, *entry);
        }
    }
    // Starts only when the matching by position is complete, so that no line takes an entry by
    // menu id that a later line claims by position. Say two lines share menu id 7, the first has
    // `line_index` 5 and the second 0, and the entries have 0 and 1. The second line takes entry 0
    // by position, then the first takes entry 1 by menu id.
    for (std::size_t line = 0; line < lines.size(); ++line) {
        if (isMatched[line] || !lines[line].is_object()) {
            continue;
        }
        // A line without a `menu_id` is looked up by the `order_menu_id` it holds so far, and with
        // neither by 0, which matches only an entry whose `menu_id` is 0.
        const qint64 key =
            integerMember(lines[line], "menu_id").value_or(integerMember(lines[line], "order_menu_id").value_or(0));
        if (const auto entry =
                firstUnused([key](const Json& server) { return integerMember(server, "menu_id") == key; })) {
            assign(line, *entry);
        }
    }
}

// The shared shape of the id patches: read the candidates, let `patch` decide
// and change each payload, write back every payload it matched. No enclosing
// transaction: a payload that cannot be read stops the loop, and rows already
// written stay written.
// A queued refund of an order the back end accepted takes its server id, and
// its lines the server's line ids.
void patchRefund(Json& payload, const OutboxRows::AcceptedOrder& order)
{
    // Set before `items` is looked up: adding a member to an object that keeps insertion order may
    // move the others and leave the iterator `lines` invalid.
    payload["order_id"] = order.serverOrderId;
    const auto lines = payload.find("items");
    // `empty()` holds for null as well as for an empty list, so an order accepted without line
    // items changes the refund's `order_id` and leaves its lines alone.
    if (!order.lineItems.empty() && lines != payload.end() && lines->is_array()) {
        assignServerLineIds(*lines, order.lineItems);
    }
}

// `patch` gets the row and its decoded payload, changes the payload in place and returns whether
// to store it; after false, nothing is written. Only pending and failed rows are offered, so one
// that a pass holds as syncing is not patched.
template <typename Patch> void patchPayloads(Db& database, const QStringList& actionTypes, const Patch& patch)
{
    QStringList placeholders;
    // The statuses come first, as in the statement, and one value per action type follows. Two
    // types turn `%1` into "?, ?".
    QVariantList values = unsentStatuses;
    for (const QString& actionType : actionTypes) {
        placeholders.append(QStringLiteral("?"));
        values.append(actionType);
    }
    // The query returns a complete list before the loop starts, so the updates inside do not run
    // against a read in progress.
    for (const SqlRow& row : database.query(unsentOfTypesSql.arg(placeholders.join(QStringLiteral(", "))), values)) {
        const QVariant id = row.value(idColumn);
        Json payload = OutboxItem::decodePayload(row.value(payloadColumn).toString(), id.toString());
        if (patch(row, payload)) {
            database.exec(updatePayloadByIdSql, {encodePayload(payload), id});
        }
    }
}

} // namespace

// Without `createdAt` the row gets the current time. The payload must be an object, else this
// throws before anything is inserted.
void OutboxRows::enqueue(Db& database, const OutboxEntry& entry, std::optional<QString> createdAt)
{
    database.exec(insertSql,
                  {entry.clientUuid, entry.actionType, encodePayload(entry.payload), OutboxStatuses::pending,
                   createdAt.value_or(now())});
}

qint64 OutboxRows::replace(Db& database, const OutboxEntry& entry, const QString& createdAt)
{
    return database.insertDirect(
        replaceSql,
        {entry.clientUuid, entry.actionType, encodePayload(entry.payload), OutboxStatuses::pending, createdAt});
}

std::optional<SqlRow> OutboxRows::row(Db& database, const QString& clientUuid)
{
    return database.queryFirstDirect(itemSql, {clientUuid});
}

std::optional<OutboxItem> OutboxRows::item(Db& database, const QString& clientUuid)
{
    const std::optional<SqlRow> stored = row(database, clientUuid);
    return stored ? std::optional<OutboxItem>(OutboxItem::fromRow(*stored)) : std::nullopt;
}

// Puts back a row obtained from `row`, with the status, retry count and error it had when it was
// read. Anything written to that row in between is overwritten.
void OutboxRows::restore(Db& database, const SqlRow& row)
{
    database.insertOrReplace(QStringLiteral("pos_outbox"), row);
}

// Does not look at the present status, so a row being sent is canceled too. `markTaken` then no
// longer finds it syncing and leaves it canceled.
void OutboxRows::cancel(Db& database, qint64 rowId)
{
    database.exec(cancelSql, {OutboxStatuses::canceled, rowId});
}

void OutboxRows::updatePayload(Db& database, const QString& clientUuid, const Json& payload)
{
    database.exec(updatePayloadSql, {encodePayload(payload), clientUuid});
}

void OutboxRows::markStatus(Db& database, const QString& clientUuid, const QString& status,
                            const std::optional<QString>& errorMessage)
{
    markStatus(database, clientUuid, status, errorMessage, markTime());
}

// Unlike `markTaken`, this writes whatever the row's present status is, so it can also overwrite a
// canceled one.
void OutboxRows::markStatus(Db& database, const QString& clientUuid, const QString& status,
                            const std::optional<QString>& errorMessage, const QString& time)
{
    mark(database, markOneRow, clientUuid, status, errorMessage, time);
}

// Reaches unsent rows only. A creation that is being sent or has been synced stays as it is, and
// `isCreationHeld` reports that case.
void OutboxRows::cancelOrderCreation(Db& database, const QString& orderClientUuid)
{
    database.exec(cancelCreationSql,
                  {OutboxStatuses::canceled, orderClientUuid, OutboxActions::orderCreate, OutboxActions::orderCheckout,
                   OutboxStatuses::pending, OutboxStatuses::failed});
}

// A refund a pass holds is withdrawn too: its order has no server id yet, so
// the pass can only put it back, and it must not come back to life.
void OutboxRows::cancelQueuedOrderWork(Db& database, const QString& orderClientUuid)
{
    database.exec(cancelOrderWorkSql,
                  {OutboxStatuses::canceled, orderClientUuid, OutboxActions::orderRefund, OutboxStatuses::pending,
                   OutboxStatuses::failed, OutboxStatuses::syncing, OutboxActions::orderCheckout,
                   OutboxActions::orderFire, OutboxStatuses::pending, OutboxStatuses::failed});
}

// Finds the checkout and fire rows that `cancelQueuedOrderWork` leaves untouched because a pass is
// sending them.
bool OutboxRows::isOrderWorkHeld(Db& database, const QString& orderClientUuid)
{
    return database
        .queryFirstDirect(
            heldOrderWorkSql,
            {orderClientUuid, OutboxActions::orderCheckout, OutboxActions::orderFire, OutboxStatuses::syncing})
        .has_value();
}

bool OutboxRows::isCreationHeld(Db& database, const QString& orderClientUuid)
{
    return database
        .queryFirstDirect(
            heldCreationSql,
            {orderClientUuid, OutboxActions::orderCreate, OutboxStatuses::syncing, OutboxStatuses::synced})
        .has_value();
}

// Keys without a row, or whose row is no longer pending or failed, are missing from the result
// without an error. A caller must therefore send the items returned here, not the ones it asked
// for.
QList<OutboxItem> OutboxRows::take(Db& database, const QStringList& clientUuids)
{
    if (clientUuids.isEmpty()) {
        return {};
    }
    const QVariantList values{OutboxStatuses::syncing, markTime(), sqlTextList(clientUuids), OutboxStatuses::pending,
                              OutboxStatuses::failed};
    // `readAll` can throw on an unreadable payload after the statement has already marked the
    // rows, so marking and decoding share one transaction.
    QList<OutboxItem> taken = database.transaction([&] { return OutboxItem::readAll(database, takeSql, values); });
    QHash<QString, qsizetype> positions;
    for (qsizetype index = 0; index < clientUuids.size(); ++index) {
        positions.insert(clientUuids.at(index), index);
    }
    // SQLite promises no order for the rows of RETURNING, so they are put back into the order of
    // the requested keys. A key listed twice counts at its last position.
    std::sort(taken.begin(), taken.end(), [&positions](const OutboxItem& left, const OutboxItem& right) {
        return positions.value(left.clientUuid) < positions.value(right.clientUuid);
    });
    return taken;
}

QList<SqlRow> OutboxRows::queuedSettlements(Db& database)
{
    return database.query(settlementsSql, {OutboxActions::khataSettle, OutboxStatuses::canceled});
}

QString OutboxRows::markTime()
{
    return now();
}

// Rows that stopped being syncing since they were taken are skipped silently. One `time` goes to
// all the rows, and a caller can reuse it for several calls so that they carry the same moment.
void OutboxRows::markTaken(Db& database, const QStringList& clientUuids, const QString& status,
                           const std::optional<QString>& errorMessage, const QString& time)
{
    if (!clientUuids.isEmpty()) {
        mark(database, markTakenRows, sqlTextList(clientUuids), status, errorMessage, time);
    }
}

void OutboxRows::patchPendingRefunds(Db& database, const QList<AcceptedOrder>& orders)
{
    if (orders.isEmpty()) {
        return;
    }
    QHash<QString, qsizetype> byClientUuid;
    // Runs backwards because a later insert overwrites an earlier one: if the orders at 0 and 2
    // share a key, 0 is inserted last and is the one used.
    for (qsizetype index = orders.size() - 1; index >= 0; --index) {
        byClientUuid.insert(orders.at(index).clientUuid, index);
    }
    const auto indexOf = [&byClientUuid](const Json* key) -> std::optional<qsizetype> {
        if (key == nullptr || !key->is_string()) {
            return std::nullopt;
        }
        const auto found = byClientUuid.constFind(QString::fromStdString(key->get<std::string>()));
        return found == byClientUuid.constEnd() ? std::nullopt : std::optional<qsizetype>(*found);
    };
    patchPayloads(database, refundActions, [&](const SqlRow&, Json& payload) {
        // Orders are applied in their order, as one call each would be.
        std::vector<qsizetype> matches;
        // A refund may name its order under either key, and the two can lead to different orders,
        // so both are looked up.
        for (const char* key : {"order_client_uuid", "client_uuid"}) {
            if (const auto index = indexOf(member(payload, key))) {
                matches.push_back(*index);
            }
        }
        // With matches 3 and 1, order 1 is applied first and order 3 after it, so the `order_id`
        // of order 3 remains. When both keys lead to the same order, `unique` has it applied just
        // once.
        std::sort(matches.begin(), matches.end());
        matches.erase(std::unique(matches.begin(), matches.end()), matches.end());
        for (const qsizetype index : matches) {
            patchRefund(payload, orders.at(index));
        }
        return !matches.empty();
    });
}

UnconfirmedWork UnconfirmedWork::read(Db& database)
{
    UnconfirmedWork work;
    // `row[0]` is the row key and `row[1]` the payload, as the statement selects them. Payloads
    // are searched and not parsed, so one that is not valid JSON does not make the read fail.
    database.scanTextDirect(unconfirmedRowsSql, unconfirmedStatuses, [&work](const std::vector<std::string_view>& row) {
        work._rowKeys.insert(QString::fromUtf8(row[0].data(), static_cast<qsizetype>(row[0].size())));
        collectNamedOrderIds(row[1], work._namedOrderIds);
        collectNamedClientUuids(row[1], work._namedClientUuids);
    });
    return work;
}

// Answers from the sets filled by `read`; rows queued or finished since then are not reflected.
// Without a server id only the client key is compared.
bool UnconfirmedWork::names(const QString& clientUuid, std::optional<qint64> serverOrderId) const
{
    if (_rowKeys.contains(clientUuid)
        || _namedClientUuids.contains(QString::fromStdString(Json(clientUuid.toStdString()).dump()))) {
        return true;
    }
    return serverOrderId
        && (_rowKeys.contains(ServerRowKey::of(*serverOrderId)) || _namedOrderIds.contains(*serverOrderId));
}

OutboxRepository::OutboxRepository(LocalDatabaseService& database)
    : _database(database)
{
}

// Parameters are taken by value here and in the other coroutines, and the jobs hold their own
// copies. A reference could outlive the caller's object while the coroutine is suspended.
QCoro::Task<> OutboxRepository::enqueue(QString actionType, QString clientUuid, Json payload)
{
    OutboxEntry entry{std::move(actionType), std::move(clientUuid), std::move(payload)};
    auto job = [entry](Db& database) { OutboxRows::enqueue(database, entry); };
    co_await _database.run(*this, std::move(job));
}

QCoro::Task<> OutboxRepository::markStatus(QString clientUuid, QString status, std::optional<QString> errorMessage)
{
    auto job = [clientUuid, status, errorMessage](Db& database) {
        OutboxRows::markStatus(database, clientUuid, status, errorMessage);
    };
    co_await _database.run(*this, std::move(job));
}

QCoro::Task<QList<OutboxItem>> OutboxRepository::take(QStringList clientUuids)
{
    auto job = [clientUuids](Db& database) { return OutboxRows::take(database, clientUuids); };
    co_return co_await _database.run(*this, std::move(job));
}

QCoro::Task<> OutboxRepository::markTaken(QStringList clientUuids, QString status, std::optional<QString> errorMessage)
{
    auto job = [clientUuids, status, errorMessage](Db& database) {
        OutboxRows::markTaken(database, clientUuids, status, errorMessage, OutboxRows::markTime());
    };
    co_await _database.run(*this, std::move(job));
}

// Gives at most the 200 oldest unsent rows; with a longer queue the rest shows up only once
// earlier rows have left these statuses.
QCoro::Task<QList<OutboxItem>> OutboxRepository::getPendingItems()
{
    return _readItems(pendingItemsSql, unsentStatuses + QVariantList{pendingItemsLimit});
}

QCoro::Task<QList<OutboxItem>> OutboxRepository::getAllRecentItems()
{
    return _readItems(recentItemsSql, {recentItemsLimit});
}

QCoro::Task<int> OutboxRepository::getPendingCount()
{
    return _count(pendingCountSql, unsentStatuses);
}

QCoro::Task<OutboxCounts> OutboxRepository::getCounts()
{
    auto job = [](Db& database) {
        const std::optional<SqlRow> row =
            database.queryFirstDirect(countsSql, unsentStatuses + QVariantList{OutboxStatuses::deadLetter});
        return row ? OutboxCounts{row->value(QStringLiteral("pending")).toInt(),
                                  row->value(QStringLiteral("dead_letter")).toInt()}
                   : OutboxCounts{};
    };
    co_return co_await _database.run(*this, std::move(job));
}

QCoro::Task<std::optional<OutboxItem>> OutboxRepository::getItem(QString clientUuid)
{
    auto job = [clientUuid](Db& database) { return OutboxRows::item(database, clientUuid); };
    co_return co_await _database.run(*this, std::move(job));
}

QCoro::Task<std::optional<OutboxItem>> OutboxRepository::getShiftOpening(QString shiftUuid)
{
    auto job = [shiftUuid](Db& database) -> std::optional<OutboxItem> {
        const std::optional<SqlRow> row = database.queryFirst(
            shiftOpeningSql, {OutboxActions::shiftOpen, shiftUuid, OutboxActions::shiftHandover, shiftUuid});
        return row ? std::optional<OutboxItem>(OutboxItem::fromRow(*row)) : std::nullopt;
    };
    co_return co_await _database.run(*this, std::move(job));
}

// Rows being sent count as well as pending and failed ones, so false means that none of these
// types is still on its way. Dead-letter and canceled rows do not count.
QCoro::Task<bool> OutboxRepository::hasUnsentRowsOf(QStringList actionTypes)
{
    auto job = [types = sqlTextList(actionTypes)](Db& database) {
        const QVariantList values{OutboxStatuses::pending, OutboxStatuses::failed, OutboxStatuses::syncing, types};
        return database.queryFirst(notThroughOfTypesSql, values).has_value();
    };
    co_return co_await _database.run(*this, std::move(job));
}

QCoro::Task<> OutboxRepository::updatePayload(QString clientUuid, Json payload)
{
    auto job = [clientUuid, payload](Db& database) { OutboxRows::updatePayload(database, clientUuid, payload); };
    co_await _database.run(*this, std::move(job));
}

QCoro::Task<> OutboxRepository::updatePendingRefundServerOrderId(QString orderClientUuid, qint64 serverOrderId,
                                                                 Json lineItems)
{
    // Null stands for no line items and is let through. As this is a coroutine, the exception
    // reaches the caller when the task is awaited.
    if (!lineItems.is_null() && !lineItems.is_array()) {
        throw std::invalid_argument("Server line items must be a list.");
    }
    auto job = [accepted = OutboxRows::AcceptedOrder{orderClientUuid, serverOrderId, lineItems}](Db& database) {
        OutboxRows::patchPendingRefunds(database, {accepted});
    };
    co_await _database.run(*this, std::move(job));
}

// Settlements and customer updates name the customer at the top level of the payload, orders in a
// nested `customer` object. In an order both places receive the server id, and the client keys
// stay.
QCoro::Task<> OutboxRepository::updatePendingOrdersCustomerId(QString customerClientUuid, qint64 serverCustomerId)
{
    auto job = [customerClientUuid, serverCustomerId](Db& database) {
        patchPayloads(database, customerActions, [&](const SqlRow& row, Json& payload) {
            const QString actionType = row.value(actionTypeColumn).toString();
            if (actionType == OutboxActions::khataSettle || actionType == OutboxActions::customerUpdate) {
                const Json* key = member(payload, "customer_client_uuid");
                // `client_uuid` is consulted only when `customer_client_uuid` is absent or null.
                // One that is there but names another customer rules the row out.
                if (!isText(key != nullptr ? key : member(payload, "client_uuid"), customerClientUuid)) {
                    return false;
                }
            } else {
                const auto customer = payload.find("customer");
                if (customer == payload.end() || !customer->is_object()
                    || !isText(member(*customer, "client_uuid"), customerClientUuid)) {
                    return false;
                }
                (*customer)["customer_id"] = serverCustomerId;
            }
            // Written after the nested object, since adding this member to `payload` may
            // invalidate the iterator `customer`.
            payload["customer_id"] = serverCustomerId;
            return true;
        });
    };
    co_await _database.run(*this, std::move(job));
}

QCoro::Task<> OutboxRepository::updatePendingShiftId(qint64 serverShiftId, QString localShiftUuid)
{
    auto job = [serverShiftId, localShiftUuid](Db& database) {
        patchPayloads(database, shiftActions, [&](const SqlRow&, Json& payload) {
            // A `shift_uuid` decides alone when present. Without it, the row is taken as this
            // shift's if it has no `local_shift_id` and its `shift_id` is absent, null or 0. So a
            // payload with just `shift_id` 0 is patched, and one with `shift_id` 12 is left alone.
            const Json* shiftUuid = member(payload, "shift_uuid");
            const bool isThisShift = shiftUuid != nullptr ? isText(shiftUuid, localShiftUuid)
                                                          : member(payload, "local_shift_id") == nullptr
                    && (member(payload, "shift_id") == nullptr || integerMember(payload, "shift_id") == 0);
            if (!isThisShift) {
                return false;
            }
            payload["shift_id"] = serverShiftId;
            // Replaced only where the member already exists, even as null, so payloads of other
            // actions do not gain it.
            if (payload.contains("departing_shift_id")) {
                payload["departing_shift_id"] = serverShiftId;
            }
            return true;
        });
    };
    co_await _database.run(*this, std::move(job));
}

// Must run while no pass is sending: a row still held by one would become pending, could be taken
// again and so be sent twice. The retry count is not touched.
void OutboxRepository::requeueInterruptedRows(Db& database)
{
    database.exec(requeueSql, {OutboxStatuses::pending, OutboxStatuses::syncing});
}

// Pending, failed, syncing and dead-letter rows are kept however old they are.
void OutboxRepository::pruneFinishedRows(Db& database)
{
    // SQLite compares this with `created_at` as text, so the limit is written in the same format
    // that `now` uses.
    const QString prunedBefore = QDateTime::currentDateTime().addSecs(-prunedAfterSeconds).toString(Qt::ISODateWithMs);
    database.exec(pruneSql, {OutboxStatuses::synced, OutboxStatuses::canceled, prunedBefore});
}

QCoro::Task<QList<OutboxItem>> OutboxRepository::_readItems(QString sql, QVariantList values)
{
    auto job = [sql, values](Db& database) { return OutboxItem::readAll(database, sql, values); };
    co_return co_await _database.run(*this, std::move(job));
}

// The statement must name its result `count`, since the value is read by that column name.
QCoro::Task<int> OutboxRepository::_count(QString sql, QVariantList values)
{
    auto job = [sql, values](Db& database) {
        const QList<SqlRow> rows = database.query(sql, values);
        return rows.isEmpty() ? 0 : rows.first().value(countColumn).toInt();
    };
    co_return co_await _database.run(*this, std::move(job));
}
