/*
 * Exercises the table of queued outgoing actions through OutboxRepository and checks each result
 * against the rows as they stand in the database. The fixture opens a database of its own for
 * every test; rows go in either through enqueue or through raw SQL, which can also plant statuses,
 * times and payloads that enqueue would not write. The tests then follow a row's life: queued,
 * read in order, taken for sending, marked with a result, or rewritten once the server has given
 * an order, customer or shift its id. Those rewrites run as a table of cases, each holding one
 * payload before and after. Expected payloads are compared as exact text, so key order and spacing
 * count.
 */
#include "pos/repositories/outbox_repository.h"

#include "core/storage/database_error.h"
#include "core/storage/local_database_service.h"
#include "support/await.h"
#include "support/failure_of.h"
#include "support/qstring_printer.h"
#include "support/temp_app_folder.h"

#include <QDateTime>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <tuple>

namespace {

// Local time with milliseconds and no zone suffix, the same form the enqueue test demands of
// created_at.
QString nowText()
{
    return QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
}

// The defaults describe a fresh, waiting row, so a test spells out only the columns it cares
// about. The times are QVariant so that a test can also store text that is not a date, and
// lastAttemptAt stays an invalid variant unless a test sets it.
struct RawRow {
    QString key;
    QString actionType = QStringLiteral("order_create");
    QString status = QStringLiteral("pending");
    QString payload = QStringLiteral("{}");
    QVariant createdAt = nowText();
    QVariant lastAttemptAt;
};

// Takes plain literals so that the case tables stay short. They are read as UTF-8, and the two
// times keep their RawRow defaults.
RawRow rawRow(const QString& key, const char* actionType = "order_create", const char* status = "pending",
              const char* payload = "{}")
{
    RawRow row;
    row.key = key;
    row.actionType = QString::fromUtf8(actionType);
    row.status = QString::fromUtf8(status);
    row.payload = QString::fromUtf8(payload);
    return row;
}

class OutboxRepositoryTest : public ::testing::Test {
protected:
    // Rows written the way other writers of the table do, with any status.
    void insertRows(const QList<RawRow>& rows)
    {
        // The list is captured by value, so the database work does not depend on the lifetime of
        // the caller's list.
        test::await(_database.run(_database, [rows](Db& database) {
            database.transaction([&] {
                // List order becomes queue order, because each insert gets a higher id than the
                // one before. Tests that expect a certain sequence rely on this.
                for (const RawRow& row : rows) {
                    database.exec(
                        QStringLiteral("INSERT INTO pos_outbox (client_uuid, action_type, payload_json, status, "
                                       "created_at, last_attempt_at) VALUES (?, ?, ?, ?, ?, ?)"),
                        {row.key, row.actionType, row.payload, row.status, row.createdAt, row.lastAttemptAt});
                }
            });
        }));
    }

    // Reads with plain SQL, around the repository, so a fault in the repository's own reading
    // cannot hide a fault in its writing. All columns are fetched, which lets a test compare whole
    // rows before and after. A missing key gives an empty SqlRow, and tests use isEmpty() to show
    // that nothing was inserted.
    SqlRow storedRow(const QString& key)
    {
        const QList<SqlRow> rows = test::await(_database.run(_database, [key](Db& database) {
            return database.query(QStringLiteral("SELECT * FROM pos_outbox WHERE client_uuid = ?"), {key});
        }));
        return rows.isEmpty() ? SqlRow() : rows.first();
    }

    // Keeps the order of the items, so comparing the result with a QStringList checks the sequence
    // as well as the membership.
    QStringList keys(const QList<OutboxItem>& items)
    {
        QStringList result;
        for (const OutboxItem& item : items) {
            result.append(item.clientUuid);
        }
        return result;
    }

    // Declaration order matters here: members are built from top to bottom and destroyed in
    // reverse. The folder therefore exists before the database service and outlives it, and
    // _outbox is built from a _database that is already constructed.
    test::TempAppFolder _folder;
    LocalDatabaseService _database;
    OutboxRepository _outbox{_database};
};

TEST_F(OutboxRepositoryTest, EnqueueStoresAPendingRowWithCompactPayloadInInsertionOrder)
{
    // The keys are deliberately not in alphabetical order. The stored text must list z_last before
    // a_first, so a Json type that sorted its keys would fail the comparison below.
    Json payload = Json::object();
    payload["z_last"] = 1;
    payload["a_first"] = {{"name", "Çay ☕"}, {"qty", 2}};
    payload["items"] = Json::array({{{"menu_id", 7}}});
    payload["note"] = nullptr;
    payload["price"] = 12.5;
    // Lower bound for the creation time, with a millisecond of slack. With the clock reading taken
    // after getItem it brackets the moment of enqueue.
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);

    test::await(_outbox.enqueue(QStringLiteral("order_create"), QStringLiteral("ord-1"), payload));

    const SqlRow row = storedRow(QStringLiteral("ord-1"));
    // An exact text match covers several rules at once: no spaces between tokens, non-ASCII
    // characters kept instead of escaped, null written out instead of dropped, and 12.5 stored
    // without extra digits.
    EXPECT_EQ(
        row.value("payload_json").toString(),
        QStringLiteral(
            R"({"z_last":1,"a_first":{"name":"Çay ☕","qty":2},"items":[{"menu_id":7}],"note":null,"price":12.5})"));
    EXPECT_EQ(row.value("action_type").toString(), QStringLiteral("order_create"));
    EXPECT_EQ(row.value("status").toString(), QStringLiteral("pending"));
    EXPECT_EQ(row.value("retry_count").toInt(), 0);
    // Nothing has been tried yet, so the columns that describe an attempt must be NULL and not
    // empty strings.
    for (const char* column : {"error_message", "synced_at", "last_attempt_at"}) {
        EXPECT_TRUE(row.value(column).isNull()) << column;
    }
    const QString createdAt = row.value("created_at").toString();
    // Anchored at both ends, so a trailing zone or offset would fail the match as surely as
    // missing milliseconds.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}$)")).match(createdAt).hasMatch())
        << createdAt.toStdString();

    // The same row through the repository: the payload must parse back to an equal object, and the
    // NULL columns must turn into empty optionals.
    const std::optional<OutboxItem> item = test::await(_outbox.getItem(QStringLiteral("ord-1")));
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->payload, payload);
    EXPECT_GE(item->createdAt, before);
    EXPECT_LE(item->createdAt, QDateTime::currentDateTime());
    EXPECT_FALSE(item->errorMessage.has_value());
    EXPECT_FALSE(item->lastAttemptAt.has_value());
}

TEST_F(OutboxRepositoryTest, RefusedWritesLeaveTheQueueAsItWas)
{
    const Json payload = {{"order_id", 1}};
    test::await(_outbox.enqueue(QStringLiteral("order_void"), QStringLiteral("void_ord-1"), payload));
    // Failing the row first gives it a retry count, a message and an attempt time. A refused write
    // that reset any of them would then show in the comparison with before.
    test::await(_outbox.markStatus(QStringLiteral("void_ord-1"), QStringLiteral("failed"), QStringLiteral("timeout")));
    const SqlRow before = storedRow(QStringLiteral("void_ord-1"));

    const Json other = {{"other", true}};
    // The action type differs and only the key is the same, which shows that client_uuid is unique
    // across the whole table and not per action type.
    const DatabaseError error = test::failureOf<DatabaseError>(
        _outbox.enqueue(QStringLiteral("order_create"), QStringLiteral("void_ord-1"), other));
    EXPECT_NE(std::string(error.what()).find("UNIQUE constraint failed: pos_outbox.client_uuid"), std::string::npos)
        << error.what();
    // An array, a string and null are all valid JSON, yet a payload has to be an object. The key
    // "new" is free, so the enqueue can fail only because of the payload and not because of the
    // unique key.
    for (const Json& notAnObject : {Json::array({1}), Json("text"), Json(nullptr)}) {
        EXPECT_THROW(test::await(_outbox.enqueue(QStringLiteral("order_create"), QStringLiteral("new"), notAnObject)),
                     std::invalid_argument);
        EXPECT_THROW(test::await(_outbox.updatePayload(QStringLiteral("void_ord-1"), notAnObject)),
                     std::invalid_argument);
    }

    // The row is compared as a whole, which covers both the duplicate enqueue and the refused
    // payload updates.
    EXPECT_EQ(storedRow(QStringLiteral("void_ord-1")), before);
    EXPECT_TRUE(storedRow(QStringLiteral("new")).isEmpty());
}

TEST_F(OutboxRepositoryTest, EmptyQueueReadsEmpty)
{
    EXPECT_TRUE(test::await(_outbox.getPendingItems()).isEmpty());
    EXPECT_TRUE(test::await(_outbox.getAllRecentItems()).isEmpty());
    EXPECT_EQ(test::await(_outbox.getPendingCount()), 0);
    const OutboxCounts counts = test::await(_outbox.getCounts());
    EXPECT_EQ(counts.pending, 0);
    EXPECT_EQ(counts.deadLetter, 0);
    // A key without a row is an ordinary answer, an empty optional, and not an exception.
    EXPECT_FALSE(test::await(_outbox.getItem(QStringLiteral("missing"))).has_value());
}

TEST_F(OutboxRepositoryTest, ReadsAreBoundedAndOrderedByQueuePosition)
{
    QList<RawRow> rows;
    // 250 rows exceed both read limits, 200 for pending items and 100 for recent ones, so each
    // limit has to take effect. Keys are padded to three digits, so index 7 becomes k007.
    for (int index = 0; index < 250; ++index) {
        rows.append(rawRow(QStringLiteral("k%1").arg(index, 3, 10, QLatin1Char('0'))));
    }
    insertRows(rows);

    // Pending items come oldest first, so the limit cuts off the newest: k000 to k199 are returned
    // and k200 to k249 wait for a later read.
    const QList<OutboxItem> pending = test::await(_outbox.getPendingItems());
    ASSERT_EQ(pending.size(), 200);
    EXPECT_EQ(pending.first().clientUuid, QStringLiteral("k000"));
    EXPECT_EQ(pending.last().clientUuid, QStringLiteral("k199"));
    EXPECT_TRUE(std::is_sorted(pending.begin(), pending.end(),
                               [](const OutboxItem& left, const OutboxItem& right) { return left.id < right.id; }));
    // The count is not subject to the limit of the list, so it reports all 250 rows while
    // getPendingItems returned 200.
    EXPECT_EQ(test::await(_outbox.getPendingCount()), 250);

    // Recent items run the other way, newest first: from k249 down to k150 makes 100 rows.
    const QList<OutboxItem> recent = test::await(_outbox.getAllRecentItems());
    ASSERT_EQ(recent.size(), 100);
    EXPECT_EQ(recent.first().clientUuid, QStringLiteral("k249"));
    EXPECT_EQ(recent.last().clientUuid, QStringLiteral("k150"));
}

TEST_F(OutboxRepositoryTest, OnlyPendingAndFailedRowsAreWorkToSend)
{
    QList<RawRow> rows;
    // Each row uses its status as its key, so the expected key lists below read as lists of
    // statuses.
    for (const char* status : {"pending", "syncing", "failed", "synced", "dead_letter", "canceled"}) {
        rows.append(rawRow(QString::fromUtf8(status), "order_create", status));
    }
    insertRows(rows);

    // A failed row waits for another try and so counts as pending work. Syncing, synced,
    // dead_letter and canceled rows are left out.
    EXPECT_EQ(keys(test::await(_outbox.getPendingItems())),
              (QStringList{QStringLiteral("pending"), QStringLiteral("failed")}));
    EXPECT_EQ(test::await(_outbox.getPendingCount()), 2);
    const OutboxCounts counts = test::await(_outbox.getCounts());
    EXPECT_EQ(counts.pending, 2);
    // Dead letters are counted apart from the pending rows and are not part of that figure.
    EXPECT_EQ(counts.deadLetter, 1);
    // The recent list and getItem do not filter by status, so even the canceled row can be read.
    EXPECT_EQ(test::await(_outbox.getAllRecentItems()).size(), 6);
    const std::optional<OutboxItem> canceled = test::await(_outbox.getItem(QStringLiteral("canceled")));
    ASSERT_TRUE(canceled.has_value());
    EXPECT_EQ(canceled->status, QStringLiteral("canceled"));
}

// A pass takes only what still waits, reads it as it marks it, and writes a
// result only where it still holds the row: one withdrawn meanwhile stays so.
TEST_F(OutboxRepositoryTest, APassTakesOnlyWaitingRowsAndWritesOnlyOnRowsItStillHolds)
{
    QList<RawRow> rows;
    for (const char* status : {"pending", "syncing", "failed", "synced", "dead_letter", "canceled"}) {
        rows.append(rawRow(QString::fromUtf8(status), "order_refund", status, R"({"order_id":55})"));
    }
    insertRows(rows);
    // The keys are asked for in another order than the rows were inserted, and "unknown" has no
    // row at all, which must not make the call fail.
    const QStringList asked{QStringLiteral("failed"),  QStringLiteral("canceled"), QStringLiteral("pending"),
                            QStringLiteral("syncing"), QStringLiteral("synced"),   QStringLiteral("dead_letter"),
                            QStringLiteral("unknown")};

    const QList<OutboxItem> taken = test::await(_outbox.take(asked));

    // The result follows the order of the request: pending was inserted before failed, but failed
    // was asked for first and comes first.
    EXPECT_EQ(keys(taken), (QStringList{QStringLiteral("failed"), QStringLiteral("pending")}));
    // The returned items already carry the new status, so the caller sees the row as it is now
    // stored and not as it was before being taken.
    for (const OutboxItem& row : taken) {
        EXPECT_EQ(row.status, QStringLiteral("syncing"));
        EXPECT_EQ(row.payload, (Json{{"order_id", 55}}));
        EXPECT_EQ(storedRow(row.clientUuid).value("status").toString(), QStringLiteral("syncing"));
    }
    // Both rows are syncing after the first call and no longer wait, so repeating the same request
    // finds nothing to take.
    EXPECT_TRUE(test::await(_outbox.take(asked)).isEmpty()) << "a row is taken once";

    // Stands for a cancellation that arrives while the row is being sent. markStatus can move a
    // taken row away from syncing, and the later markTaken must then leave it alone although its
    // key is in the list.
    test::await(_outbox.markStatus(QStringLiteral("pending"), QStringLiteral("canceled")));
    test::await(_outbox.markTaken(asked, QStringLiteral("failed"), QStringLiteral("Service unavailable.")));

    EXPECT_EQ(storedRow(QStringLiteral("pending")).value("status").toString(), QStringLiteral("canceled"));
    const SqlRow failed = storedRow(QStringLiteral("failed"));
    EXPECT_EQ(failed.value("status").toString(), QStringLiteral("failed"));
    // The failed result is counted once.
    EXPECT_EQ(failed.value("retry_count").toInt(), 1);
    EXPECT_EQ(failed.value("error_message").toString(), QStringLiteral("Service unavailable."));
    // These rows were in the request both times but were not held by the pass, so neither take nor
    // markTaken may change their status.
    for (const char* status : {"synced", "dead_letter", "canceled"}) {
        EXPECT_EQ(storedRow(QString::fromUtf8(status)).value("status").toString(), QString::fromUtf8(status));
    }
}

// One call of markStatus and the state expected after it. The steps run in sequence on a single
// row, so retryCount is a running total and not the change made by that step.
struct MarkStep {
    const char* status;
    const char* message; // nullptr: none given
    int retryCount;
    const char* storedMessage; // nullptr: NULL
};

TEST_F(OutboxRepositoryTest, MarkingFollowsTheRulesOfEachStatus)
{
    const Json payload = {{"amount", 5}};
    test::await(_outbox.enqueue(QStringLiteral("cash_drop"), QStringLiteral("cash_drop_1"), payload));
    const QString createdAt = storedRow(QStringLiteral("cash_drop_1")).value("created_at").toString();

    // Only failed raises the count: two failures bring it from 0 to 2, and the other four steps
    // leave it at 2. failed and dead_letter store their message. syncing and pending, given none,
    // clear the previous one, and synced stores NULL even though "ignored" is passed.
    const MarkStep steps[] = {
        {"failed", "timeout", 1, "timeout"}, {"failed", "server down", 2, "server down"},
        {"syncing", nullptr, 2, nullptr},    {"dead_letter", "gave up", 2, "gave up"},
        {"pending", nullptr, 2, nullptr},    {"synced", "ignored", 2, nullptr},
    };
    for (const MarkStep& step : steps) {
        // A missing message is passed as an empty optional, which is different from a present but
        // empty string.
        const std::optional<QString> message =
            step.message != nullptr ? std::optional<QString>(QString::fromUtf8(step.message)) : std::nullopt;
        test::await(_outbox.markStatus(QStringLiteral("cash_drop_1"), QString::fromUtf8(step.status), message));

        const SqlRow row = storedRow(QStringLiteral("cash_drop_1"));
        EXPECT_EQ(row.value("status").toString(), QString::fromUtf8(step.status));
        EXPECT_EQ(row.value("retry_count").toInt(), step.retryCount) << step.status;
        if (step.storedMessage == nullptr) {
            EXPECT_TRUE(row.value("error_message").isNull()) << step.status;
        } else {
            EXPECT_EQ(row.value("error_message").toString(), QString::fromUtf8(step.storedMessage));
        }
        // The attempt time is set from the first failure on and must still be there after every
        // later step, while the creation time and payload keep the values they had at enqueue.
        EXPECT_FALSE(row.value("last_attempt_at").isNull()) << step.status;
        EXPECT_EQ(row.value("created_at").toString(), createdAt);
        EXPECT_EQ(row.value("payload_json").toString(), QStringLiteral(R"({"amount":5})"));
    }
    const SqlRow synced = storedRow(QStringLiteral("cash_drop_1"));
    // Equal to the millisecond, so a successful send records one moment in both columns instead of
    // reading the clock twice.
    EXPECT_EQ(synced.value("synced_at").toString(), synced.value("last_attempt_at").toString());

    // Marking a key without a row neither throws nor creates one.
    test::await(_outbox.markStatus(QStringLiteral("unknown"), QStringLiteral("failed"), QStringLiteral("x")));
    EXPECT_TRUE(storedRow(QStringLiteral("unknown")).isEmpty());
}

TEST_F(OutboxRepositoryTest, UpdatePayloadChangesNothingElse)
{
    test::await(_outbox.enqueue(QStringLiteral("order_create"), QStringLiteral("ord-1"), {{"total", 10}}));
    // Moves the row away from its initial values, so an update that reset the status, count,
    // message or times could be noticed.
    test::await(_outbox.markStatus(QStringLiteral("ord-1"), QStringLiteral("failed"), QStringLiteral("timeout")));
    SqlRow expected = storedRow(QStringLiteral("ord-1"));

    test::await(_outbox.updatePayload(QStringLiteral("ord-1"), {{"total", 12}, {"pin", "sealed:v1:abc"}}));

    // The expectation is the earlier row with a single column exchanged. Comparing whole rows
    // proves the rest untouched, last_attempt_at included.
    expected.insert(QStringLiteral("payload_json"), QStringLiteral(R"({"total":12,"pin":"sealed:v1:abc"})"));
    EXPECT_EQ(storedRow(QStringLiteral("ord-1")), expected);
}

TEST_F(OutboxRepositoryTest, StoredTimesAreReadLeniently)
{
    // One row with well-formed times and one with text that is no date. Both are failed, so
    // getPendingItems returns them too.
    RawRow written = rawRow(QStringLiteral("written"), "order_create", "failed");
    written.createdAt = QStringLiteral("2024-03-05T14:07:31.512");
    written.lastAttemptAt = QStringLiteral("2024-03-05T14:08:00.000");
    RawRow garbled = rawRow(QStringLiteral("garbled"), "order_create", "failed");
    garbled.createdAt = QStringLiteral("not a date");
    garbled.lastAttemptAt = QStringLiteral("yesterday");
    insertRows({written, garbled});

    const std::optional<OutboxItem> readable = test::await(_outbox.getItem(QStringLiteral("written")));
    ASSERT_TRUE(readable.has_value());
    // Stored text has no zone and is read as local time, milliseconds included.
    EXPECT_EQ(readable->createdAt, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 31, 512)));
    EXPECT_EQ(readable->lastAttemptAt, QDateTime(QDate(2024, 3, 5), QTime(14, 8)));

    // Taken right before the read, because an unreadable created_at is replaced by the current
    // time at reading. The value must fall between this moment and the one after the read.
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
    const std::optional<OutboxItem> unreadable = test::await(_outbox.getItem(QStringLiteral("garbled")));
    ASSERT_TRUE(unreadable.has_value());
    EXPECT_GE(unreadable->createdAt, before);
    EXPECT_LE(unreadable->createdAt, QDateTime::currentDateTime());
    // An unreadable attempt time has no such substitute and reads as if there had been no attempt.
    EXPECT_FALSE(unreadable->lastAttemptAt.has_value());

    // A read of many rows reads each column as a read of one row does.
    test::await(_outbox.markStatus(QStringLiteral("written"), QStringLiteral("failed"), QStringLiteral("timeout")));
    const std::optional<OutboxItem> one = test::await(_outbox.getItem(QStringLiteral("written")));
    const QList<OutboxItem> many = test::await(_outbox.getPendingItems());
    ASSERT_EQ(many.size(), 2);
    // "written" was inserted first, so it heads the list and can be compared with the single read.
    const OutboxItem& listed = many.at(0);
    // The tuples compare the items field by field. A field added to OutboxItem has to be added on
    // both sides to be covered.
    EXPECT_EQ(std::tie(listed.id, listed.clientUuid, listed.actionType, listed.status, listed.retryCount,
                       listed.errorMessage, listed.createdAt, listed.lastAttemptAt, listed.payload),
              std::tie(one->id, one->clientUuid, one->actionType, one->status, one->retryCount, one->errorMessage,
                       one->createdAt, one->lastAttemptAt, one->payload));
    EXPECT_EQ(listed.errorMessage, QStringLiteral("timeout"));
    // This row comes right after one that has a message and a valid attempt time, so values
    // carried over from the previous row would show up here.
    EXPECT_EQ(many.at(1).errorMessage, std::nullopt);
    EXPECT_GE(many.at(1).createdAt, before);
    EXPECT_FALSE(many.at(1).lastAttemptAt.has_value());
}

// A read of many rows fails with the first unreadable row it would return.
TEST_F(OutboxRepositoryTest, APayloadThatIsNotAnObjectFailsReadsClearlyWithoutQuotingIt)
{
    // A truncated object, plain text, an array and a string: the first two do not parse, and the
    // last two parse but are not objects. Each contains 4321, which the error message is later
    // searched for.
    const char* badPayloads[] = {R"({"pin":"4321")", R"(not json "4321")", R"(["4321"])", R"("4321")"};
    for (const char* bad : badPayloads) {
        insertRows({rawRow(QStringLiteral("bad")), rawRow(QStringLiteral("good")), rawRow(QStringLiteral("worse"))});
        // The payloads are spoiled after insertion, on both sides of a readable row, so that the
        // oldest and the newest row are the unreadable ones.
        test::await(_database.run(_database, [bad](Db& database) {
            database.exec(
                QStringLiteral("UPDATE pos_outbox SET payload_json = ? WHERE client_uuid IN ('bad', 'worse')"),
                {QString::fromUtf8(bad)});
        }));

        // The reads are held as functions, so each task starts inside the try block below. Each is
        // paired with the key that its error must name: going up the queue meets "bad" first,
        // going down meets "worse". The quotes belong to the message.
        const std::vector<std::pair<std::function<QCoro::Task<QList<OutboxItem>>()>, std::string>> reads = {
            {[this] { return _outbox.getPendingItems(); }, "\"bad\""},     // oldest first
            {[this] { return _outbox.getAllRecentItems(); }, "\"worse\""}, // newest first
        };
        for (const auto& [read, firstUnreadable] : reads) {
            // Written as try and catch because the text of the error matters as well as its type.
            try {
                test::await(read());
                ADD_FAILURE() << bad << " was read";
            } catch (const std::runtime_error& error) {
                const std::string message = error.what();
                EXPECT_NE(message.find("Outbox row " + firstUnreadable + " has a payload that is not a JSON object"),
                          std::string::npos)
                    << message;
                // A payload may hold a PIN, so the error names the row but must not repeat its
                // content.
                EXPECT_EQ(message.find("4321"), std::string::npos) << message;
            }
        }
        EXPECT_THROW(test::await(_outbox.getItem(QStringLiteral("bad"))), std::runtime_error);
        // A failed read does not alter or remove the row. The count still includes it, since
        // counting works without a readable payload.
        EXPECT_EQ(storedRow(QStringLiteral("bad")).value("payload_json").toString(), QString::fromUtf8(bad));
        EXPECT_EQ(test::await(_outbox.getPendingCount()), 3);

        // The next round inserts the same three keys, which the unique constraint would refuse if
        // these rows stayed.
        test::await(
            _database.run(_database, [](Db& database) { database.exec(QStringLiteral("DELETE FROM pos_outbox")); }));
    }
}

// Selects which of the repository's three id rewrites applyPatch runs for a case.
enum class Patch { refund, customer, shift };

// One queued row and what a rewrite should make of it. after is left null where the rewrite must
// not touch the row. serverLines stands last with a default, because only refunds use it.
struct PatchCase {
    // Becomes the suffix of the generated test name, so it must be unique within its suite and
    // made of letters, digits and underscores.
    const char* name;
    Patch patch;
    const char* actionType;
    const char* status;
    const char* before;
    const char* after; // nullptr: left as it was
    const char* serverLines = "[]";
};

// GoogleTest finds this overload by the type's namespace and prints the case name instead of the
// raw bytes of the struct.
void PrintTo(const PatchCase& patchCase, std::ostream* out)
{
    *out << patchCase.name;
}

// The entities and new ids are fixed here and the case tables depend on them: order ord-1 becomes
// 501, customer cust-1 becomes 77, and shift shift_uuid_1 becomes 9.
QCoro::Task<> applyPatch(OutboxRepository& outbox, const PatchCase& patchCase)
{
    switch (patchCase.patch) {
    case Patch::refund:
        return outbox.updatePendingRefundServerOrderId(QStringLiteral("ord-1"), 501,
                                                       Json::parse(patchCase.serverLines));
    case Patch::customer:
        return outbox.updatePendingOrdersCustomerId(QStringLiteral("cust-1"), 77);
    case Patch::shift:
        return outbox.updatePendingShiftId(9, QStringLiteral("shift_uuid_1"));
    }
    // Each enumerator returns above. A new Patch value needs its own case, since reaching this
    // point is undefined behaviour.
    Q_UNREACHABLE();
}

// A batch answer patches the queued refunds once for all its orders: each
// refund takes the id of the order it names, by either key.
TEST_F(OutboxRepositoryTest, RefundsOfSeveralAcceptedOrdersEachTakeTheirOwnOrdersId)
{
    // The refunds name their orders by different keys, and one of them has already failed once.
    // ord-c is absent from the accepted list below, so its refund must stay as it is.
    insertRows({rawRow(QStringLiteral("refund-a"), "order_refund", "pending", R"({"order_client_uuid":"ord-a"})"),
                rawRow(QStringLiteral("refund-b"), "order_refund", "failed", R"({"client_uuid":"ord-b"})"),
                rawRow(QStringLiteral("refund-c"), "order_refund", "pending", R"({"order_client_uuid":"ord-c"})")});
    const QList<OutboxRows::AcceptedOrder> accepted{{QStringLiteral("ord-a"), 501, Json::array()},
                                                    {QStringLiteral("ord-b"), 502, Json::array()}};

    test::await(
        _database.run(_database, [accepted](Db& database) { OutboxRows::patchPendingRefunds(database, accepted); }));

    // order_id was absent and is therefore added at the end: 501 for ord-a and 502 for ord-b, with
    // no mixing between the two.
    EXPECT_EQ(storedRow(QStringLiteral("refund-a")).value("payload_json").toString(),
              QStringLiteral(R"({"order_client_uuid":"ord-a","order_id":501})"));
    EXPECT_EQ(storedRow(QStringLiteral("refund-b")).value("payload_json").toString(),
              QStringLiteral(R"({"client_uuid":"ord-b","order_id":502})"));
    EXPECT_EQ(storedRow(QStringLiteral("refund-c")).value("payload_json").toString(),
              QStringLiteral(R"({"order_client_uuid":"ord-c"})"));
}

// Adds the case parameter to the shared fixture. Each case runs as a separate test with its own
// database, so its single row is the only one in the queue.
class IdPatches : public OutboxRepositoryTest, public ::testing::WithParamInterface<PatchCase> { };

TEST_P(IdPatches, RewriteOnlyTheQueuedPayloadsThatNameTheEntity)
{
    const PatchCase& patchCase = GetParam();
    insertRows({rawRow(QStringLiteral("row"), patchCase.actionType, patchCase.status, patchCase.before)});

    test::await(applyPatch(_outbox, patchCase));

    const SqlRow row = storedRow(QStringLiteral("row"));
    // A case without after expects exactly the text that was inserted.
    EXPECT_EQ(row.value("payload_json").toString(),
              QString::fromUtf8(patchCase.after != nullptr ? patchCase.after : patchCase.before));
    // A rewrite changes the payload only: a failed row stays failed and is not put back to
    // pending.
    EXPECT_EQ(row.value("status").toString(), QString::fromUtf8(patchCase.status));
}

// An existing order_id is replaced in place, and a missing one goes to the end. Items are paired
// with server lines by menu_id, so menu 7 takes 901 even as the fourth item, or by position when
// that gives no match. A server line is used up once paired: in eachServerLineUsedOnce the second
// item gets nothing, while two items of menu 7 take 901 and then 902. A paired line without an id
// writes null over the old 3.
INSTANTIATE_TEST_SUITE_P(
    Refunds, IdPatches,
    ::testing::Values(
        PatchCase{"byOrderClientUuid", Patch::refund, "order_refund", "pending",
                  R"({"order_id":0,"order_client_uuid":"ord-1","items":[{"menu_id":7}]})",
                  R"({"order_id":501,"order_client_uuid":"ord-1","items":[{"menu_id":7}]})"},
        PatchCase{"byClientUuidAlone", Patch::refund, "order_refund", "failed",
                  R"({"client_uuid":"ord-1","pin":"sealed:v1:abc"})",
                  R"({"client_uuid":"ord-1","pin":"sealed:v1:abc","order_id":501})"},
        PatchCase{"ofAnotherOrder", Patch::refund, "order_refund", "pending",
                  R"({"order_client_uuid":"ord-2","client_uuid":"ord-2"})", nullptr},
        PatchCase{"whileSyncing", Patch::refund, "order_refund", "syncing", R"({"order_client_uuid":"ord-1"})",
                  nullptr},
        PatchCase{"deadLettered", Patch::refund, "order_refund", "dead_letter", R"({"order_client_uuid":"ord-1"})",
                  nullptr},
        PatchCase{"notARefund", Patch::refund, "order_void", "pending", R"({"order_client_uuid":"ord-1"})", nullptr},
        PatchCase{"lineByMenuId", Patch::refund, "order_refund", "pending",
                  R"({"order_client_uuid":"ord-1","items":[{"line_index":5,"menu_id":1},{"line_index":6,"menu_id":2},)"
                  R"({"line_index":7,"menu_id":3},{"menu_id":7}]})",
                  R"({"order_client_uuid":"ord-1","items":[{"line_index":5,"menu_id":1},{"line_index":6,"menu_id":2},)"
                  R"({"line_index":7,"menu_id":3},{"menu_id":7,"order_menu_id":901}],"order_id":501})",
                  R"([{"line_index":0,"menu_id":7,"order_menu_id":901}])"},
        PatchCase{"lineByPosition", Patch::refund, "order_refund", "pending",
                  R"({"order_client_uuid":"ord-1","items":[{"line_index":0}]})",
                  R"({"order_client_uuid":"ord-1","items":[{"line_index":0,"order_menu_id":901}],"order_id":501})",
                  R"([{"line_index":0,"menu_id":7,"order_menu_id":901}])"},
        PatchCase{"eachServerLineUsedOnce", Patch::refund, "order_refund", "pending",
                  R"({"order_client_uuid":"ord-1","items":[{"line_index":0},{"menu_id":7,"line_index":3}]})",
                  R"({"order_client_uuid":"ord-1","items":[{"line_index":0,"order_menu_id":901},)"
                  R"({"menu_id":7,"line_index":3}],"order_id":501})",
                  R"([{"line_index":0,"menu_id":7,"order_menu_id":901}])"},
        PatchCase{
            "sameMenuTwiceTakesBothLines", Patch::refund, "order_refund", "pending",
            R"({"order_client_uuid":"ord-1","items":[{"line_index":10,"menu_id":7},{"line_index":11,"menu_id":7}]})",
            R"({"order_client_uuid":"ord-1","items":[{"line_index":10,"menu_id":7,"order_menu_id":901},)"
            R"({"line_index":11,"menu_id":7,"order_menu_id":902}],"order_id":501})",
            R"([{"menu_id":7,"order_menu_id":901},{"menu_id":7,"order_menu_id":902}])"},
        PatchCase{"serverLineWithoutId", Patch::refund, "order_refund", "pending",
                  R"({"order_client_uuid":"ord-1","items":[{"menu_id":"7","order_menu_id":3}]})",
                  R"({"order_client_uuid":"ord-1","items":[{"menu_id":"7","order_menu_id":null}],"order_id":501})",
                  R"([{"line_index":0}])"}),
    [](const ::testing::TestParamInfo<PatchCase>& testCase) { return std::string(testCase.param.name); });

// Orders are recognised by the client_uuid inside their customer map, and 77 is written both there
// and at the top level. A client_uuid at the top of an order does not count. Updates and
// settlements name the customer at the top level, where customer_client_uuid outranks client_uuid:
// with cust-2 in the first and cust-1 in the second, the row is left alone. Creating a customer
// needs no id and stays unchanged.
INSTANTIATE_TEST_SUITE_P(
    Customers, IdPatches,
    ::testing::Values(
        PatchCase{"orderWithTheCustomer", Patch::customer, "order_create", "pending",
                  R"({"customer":{"client_uuid":"cust-1","name":"A"},"customer_id":-1700})",
                  R"({"customer":{"client_uuid":"cust-1","name":"A","customer_id":77},"customer_id":77})"},
        PatchCase{"failedCheckout", Patch::customer, "order_checkout", "failed",
                  R"({"customer_id":-1700,"customer":{"client_uuid":"cust-1","customer_id":-1700}})",
                  R"({"customer_id":77,"customer":{"client_uuid":"cust-1","customer_id":77}})"},
        PatchCase{"orderWithoutCustomerMap", Patch::customer, "order_create", "pending",
                  R"({"customer_id":-1700,"client_uuid":"cust-1"})", nullptr},
        PatchCase{"orderOfAnotherCustomer", Patch::customer, "order_create", "pending",
                  R"({"customer":{"client_uuid":"cust-2"}})", nullptr},
        PatchCase{"syncedOrder", Patch::customer, "order_create", "synced", R"({"customer":{"client_uuid":"cust-1"}})",
                  nullptr},
        PatchCase{"updateByCustomerClientUuid", Patch::customer, "customer_update", "pending",
                  R"({"customer_client_uuid":"cust-1","name":"B"})",
                  R"({"customer_client_uuid":"cust-1","name":"B","customer_id":77})"},
        PatchCase{"settleByClientUuid", Patch::customer, "khata_settle", "pending",
                  R"({"client_uuid":"cust-1","amount":50})",
                  R"({"client_uuid":"cust-1","amount":50,"customer_id":77})"},
        PatchCase{"settleNamingAnotherCustomer", Patch::customer, "khata_settle", "pending",
                  R"({"customer_client_uuid":"cust-2","client_uuid":"cust-1"})", nullptr},
        PatchCase{"creationIsNotPatched", Patch::customer, "customer_create", "pending", R"({"client_uuid":"cust-1"})",
                  nullptr}),
    [](const ::testing::TestParamInfo<PatchCase>& testCase) { return std::string(testCase.param.name); });

// A matching shift_uuid is decisive: the handover's shift_id 4 becomes 9, and so does its
// departing_shift_id 0. Without a uuid, a shift_id that is 0, null or absent is filled in,
// provided no local_shift_id is set. Another uuid, local shift 3 or the real id 12 each tie the
// row to a different shift and keep it unchanged. shift_open is left alone even when its uuid
// matches.
INSTANTIATE_TEST_SUITE_P(
    Shifts, IdPatches,
    ::testing::Values(
        PatchCase{"cashDropOfAnotherShift", Patch::shift, "cash_drop", "pending",
                  R"({"shift_id":0,"shift_uuid":"shift_uuid_2","amount":5})", nullptr},
        PatchCase{"cashDropWithShiftZero", Patch::shift, "cash_drop", "pending", R"({"shift_id":0,"amount":5})",
                  R"({"shift_id":9,"amount":5})"},
        PatchCase{"cashDropWithoutShift", Patch::shift, "cash_drop", "failed", R"({"amount":5})",
                  R"({"amount":5,"shift_id":9})"},
        PatchCase{"nullKeysCountAsAbsent", Patch::shift, "order_create", "pending",
                  R"({"shift_id":null,"shift_uuid":null,"local_shift_id":null})",
                  R"({"shift_id":9,"shift_uuid":null,"local_shift_id":null})"},
        PatchCase{"handoverByUuid", Patch::shift, "shift_handover", "pending",
                  R"({"shift_uuid":"shift_uuid_1","shift_id":4,"departing_shift_id":0})",
                  R"({"shift_uuid":"shift_uuid_1","shift_id":9,"departing_shift_id":9})"},
        PatchCase{"orderOfALocalShift", Patch::shift, "order_create", "pending", R"({"shift_id":0,"local_shift_id":3})",
                  nullptr},
        PatchCase{"closeOfAServerShift", Patch::shift, "shift_close", "pending", R"({"shift_id":12})", nullptr},
        PatchCase{"openingIsNotPatched", Patch::shift, "shift_open", "pending", R"({"shift_uuid":"shift_uuid_1"})",
                  nullptr},
        PatchCase{"deadLetteredWaste", Patch::shift, "shift_close_waste", "dead_letter", R"({"shift_id":0})", nullptr}),
    [](const ::testing::TestParamInfo<PatchCase>& testCase) { return std::string(testCase.param.name); });

TEST_F(OutboxRepositoryTest, APatchStopsAtAnUnreadablePayloadAndKeepsWhatItWrote)
{
    // The unreadable row sits between two that qualify, so the outcome shows both what happened
    // before the error and what was not reached after it.
    insertRows({rawRow(QStringLiteral("first"), "cash_drop", "pending", R"({"shift_id":0})"),
                rawRow(QStringLiteral("broken"), "cash_drop", "pending", "not json"),
                rawRow(QStringLiteral("third"), "cash_drop", "pending", R"({"shift_id":0})")});

    // The unreadable payload is reported to the caller and not skipped.
    EXPECT_THROW(test::await(_outbox.updatePendingShiftId(9, QStringLiteral("shift_uuid_1"))), std::runtime_error);

    // There is no rollback across rows: the first already has shift 9 and keeps it, while the
    // third still has 0. A caller that sees the error must expect a partly patched queue.
    EXPECT_EQ(storedRow(QStringLiteral("first")).value("payload_json").toString(), QStringLiteral(R"({"shift_id":9})"));
    EXPECT_EQ(storedRow(QStringLiteral("third")).value("payload_json").toString(), QStringLiteral(R"({"shift_id":0})"));
}

} // namespace
