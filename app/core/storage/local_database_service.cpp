#include "core/storage/local_database_service.h"

#include "core/services/telemetry_service.h"
#include "core/storage/database_error.h"
#include "core/storage/local_database_schema.h"
#include "core/utils/detached_task.h"

#include <QAbstractEventDispatcher>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStandardPaths>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>

namespace {

const QString folderName = QStringLiteral("databases");
const QString fileName = QStringLiteral("kestro_pos_local.db");

constexpr QFileDevice::Permissions ownerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions ownerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

void restrictTo(const QString& path, QFileDevice::Permissions permissions)
{
    if (!QFile::setPermissions(path, permissions)) {
        qWarning().noquote()
            << QStringLiteral("⚠️ [LocalDatabaseService]: Could not restrict the permissions of %1").arg(path);
    }
}

// The folder is created with missing parents; the file is created empty and
// owner-only before SQLite sees it, so its -wal and -shm inherit that mode.
QString prepareDatabaseFile()
{
    const QString path = LocalDatabaseService::filePath();
    if (path.isEmpty()) {
        throw DatabaseError(QStringLiteral("Could not find the application-support folder for the local database."));
    }
    const QString folder = QFileInfo(path).path();
    if (!QDir().mkpath(folder)) {
        throw DatabaseError(QStringLiteral("Could not create the local database folder %1.").arg(folder));
    }
    restrictTo(folder, ownerOnlyFolder);
    if (!QFile::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnlyFile)) {
            throw DatabaseError(
                QStringLiteral("Could not create the local database file %1: %2").arg(path, file.errorString()));
        }
    }
    restrictTo(path, ownerOnlyFile);
    return path;
}

// The file and the two SQLite keeps beside it in WAL mode.
const QStringList databaseFileSuffixes{QString(), QStringLiteral("-wal"), QStringLiteral("-shm")};

void restrictDatabaseFiles(const QString& path)
{
    for (const QString& suffix : databaseFileSuffixes) {
        if (QFile::exists(path + suffix)) {
            restrictTo(path + suffix, ownerOnlyFile);
        }
    }
}

void configure(Db& database)
{
    try {
        database.query(QStringLiteral("PRAGMA journal_mode = WAL;"));
    } catch (const DatabaseError& error) {
        qDebug().noquote() << QStringLiteral(
                                  "⚠️ [LocalDatabaseService]: Warning: Could not set PRAGMA journal_mode: %1")
                                  .arg(QString::fromUtf8(error.what()));
    }
    // Whole-table reads (customer directory, catalogue) stay in memory instead
    // of going through the page cache's default 2 MiB; durability is unchanged.
    database.query(QStringLiteral("PRAGMA cache_size = -16384;"));
    database.query(QStringLiteral("PRAGMA mmap_size = 268435456;"));
}

int userVersion(Db& database)
{
    const QList<SqlRow> rows = database.query(QStringLiteral("PRAGMA user_version"));
    return rows.isEmpty() ? 0 : rows.first().value(QStringLiteral("user_version")).toInt();
}

void createSchema(Db& database)
{
    for (const QString& statement : LocalDatabaseSchema::createStatements()) {
        database.exec(statement);
    }
}

void upgradeSchema(Db& database, int version)
{
    for (const LocalDatabaseSchema::UpgradeStatement& statement : LocalDatabaseSchema::upgradeStatements(version)) {
        if (!statement.isGuarded) {
            database.exec(statement.sql);
            continue;
        }
        try {
            database.exec(statement.sql);
        } catch (const DatabaseError&) {
            // Expected when a file already has the column or index: the
            // upgrade only has to reach the current shape.
        }
    }
}

// A file without the column's table is left without it: making tables is the
// create step's, which a file marked current has had.
void addMissingColumns(Db& database)
{
    for (const LocalDatabaseSchema::AddedColumn& column : LocalDatabaseSchema::columnsAddedAtOpen()) {
        QStringList names;
        for (const SqlRow& row :
             database.query(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {column.table})) {
            names.append(row.value(QStringLiteral("name")).toString());
        }
        if (!names.isEmpty() && !names.contains(column.name)) {
            database.exec(column.addStatement());
        }
    }
}

void applySchema(Db& database)
{
    const int version = userVersion(database);
    if (version == LocalDatabaseSchema::currentVersion) {
        addMissingColumns(database);
        return;
    }
    if (version < 0 || version > LocalDatabaseSchema::currentVersion) {
        // A file written by a newer register (or marked by something else):
        // its shape is not ours to change, and lowering the mark would make the
        // newer register skip its own upgrades.
        qDebug().noquote()
            << QStringLiteral("ℹ️ [LocalDatabaseService]: Opening schema version %1 without changes").arg(version);
        return;
    }
    database.transaction(
        [&database, version] {
            if (version == 0) {
                createSchema(database);
            } else {
                upgradeSchema(database, version);
            }
            addMissingColumns(database);
            database.exec(QStringLiteral("PRAGMA user_version = %1").arg(LocalDatabaseSchema::currentVersion));
        },
        Db::TransactionKind::exclusive);
}

// Yields the error of the step that failed; the steps after it are skipped
// for this open.
std::optional<QString> runOpenSteps(Db& database, const QList<LocalDatabaseService::OpenStep>& steps)
{
    try {
        for (const LocalDatabaseService::OpenStep step : steps) {
            step(database);
        }
    } catch (const DatabaseError& error) {
        return QString::fromUtf8(error.what());
    }
    return std::nullopt;
}

const QString source = QStringLiteral("LocalDatabaseService");

// Said where staff and support see it, never only in the debug log.
void logAndReport(const QString& problem)
{
    qWarning().noquote() << QStringLiteral("⚠️ [%1]: %2").arg(source, problem);
    runDetached(
        [](QString text) -> QCoro::Task<> {
            co_await TelemetryService::captureException(std::make_exception_ptr(DatabaseError(text)), QString());
        }(problem),
        source);
}

QString nextConnectionName()
{
    static std::atomic<quint64> counter = 0;
    return QStringLiteral("kestro_local_database_%1").arg(++counter);
}

// The file first, then its -wal and -shm where they exist, each keeping its
// suffix so SQLite would still read them as one; a move that fails puts the
// earlier ones back.
void moveDatabaseFiles(const QString& from, const QString& to)
{
    QStringList moved;
    for (const QString& suffix : databaseFileSuffixes) {
        QFile file(from + suffix);
        if (!file.exists()) {
            continue;
        }
        if (!file.rename(to + suffix)) {
            const QString reason = file.errorString();
            for (const QString& back : moved) {
                QFile::rename(to + back, from + back);
            }
            throw DatabaseError(QStringLiteral("Could not set the local database aside: moving %1 to %2 failed: %3")
                                    .arg(from + suffix, to + suffix, reason));
        }
        restrictTo(to + suffix, ownerOnlyFile);
        moved.append(suffix);
    }
}

} // namespace

// Lives on the service's thread; the connection is created, used and closed
// only there.
class LocalDatabaseService::Worker : public QObject {
public:
    explicit Worker(QList<OpenStep> openSteps)
        : _connectionName(nextConnectionName())
        , _openSteps(std::move(openSteps))
    {
    }

    Db* database() { return _database ? &*_database : nullptr; }

    OpenReport open()
    {
        close();
        const QString path = prepareDatabaseFile();
        _connection = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), _connectionName);
        _connection.setDatabaseName(path);
        if (!_connection.open()) {
            const QSqlError error = _connection.lastError();
            close();
            throw DatabaseError(QStringLiteral("Could not open the local database %1").arg(path), error);
        }
        _database.emplace(_connection);
        try {
            configure(*_database);
            applySchema(*_database);
        } catch (const DatabaseError& error) {
            close();
            throw DatabaseError(
                QStringLiteral("Could not open the local database %1: %2").arg(path, QString::fromUtf8(error.what())));
        } catch (...) {
            close();
            throw;
        }
        restrictDatabaseFiles(path);
        return {.path = path, .healingFailure = runOpenSteps(*_database, _openSteps)};
    }

    void close()
    {
        _database.reset();
        if (_connection.isValid()) {
            _connection.close();
            _connection = QSqlDatabase();
            QSqlDatabase::removeDatabase(_connectionName);
        }
    }

private:
    QString _connectionName;
    QList<OpenStep> _openSteps;
    QSqlDatabase _connection;
    std::optional<Db> _database;
};

QString LocalDatabaseService::filePath()
{
    const QString applicationSupport = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (applicationSupport.isEmpty()) {
        return {};
    }
    return QDir(QDir(applicationSupport).filePath(folderName)).filePath(fileName);
}

bool LocalDatabaseService::exists() const
{
    if (_isOpen || _pendingOpen != nullptr) {
        return true;
    }
    const QString path = filePath();
    return !path.isEmpty() && QFile::exists(path);
}

LocalDatabaseService::LocalDatabaseService(QList<OpenStep> openSteps)
    : QObject(nullptr)
    , _worker(new Worker(std::move(openSteps)))
{
    _thread.setObjectName(QStringLiteral("LocalDatabase"));
    _worker->moveToThread(&_thread);
}

LocalDatabaseService::~LocalDatabaseService()
{
    _isDestroying = true;
    // Queued behind any job still waiting, so those finish first.
    if (_thread.isRunning()) {
        QMetaObject::invokeMethod(
            _worker, [worker = _worker] { worker->close(); }, Qt::BlockingQueuedConnection);
    }
    _thread.quit();
    _thread.wait();
    delete _worker;
    // Their hand-backs may never be delivered (the program may be ending):
    // the coroutines still waiting are unwound now.
    for (const WaiterPointer& waiter : std::exchange(_waiters, {})) {
        waiter->unwind();
    }
}

void LocalDatabaseService::Waiter::resume()
{
    if (isSettled) {
        return;
    }
    isSettled = true;
    isUnwound = !owner || !service;
    if (service) {
        std::erase_if(service->_waiters, [this](const WaiterPointer& waiter) { return waiter.get() == this; });
    }
    awaiting.resume();
}

void LocalDatabaseService::Waiter::unwind()
{
    if (isSettled) {
        return;
    }
    isSettled = true;
    isUnwound = true;
    awaiting.resume();
}

const LocalDatabaseService::WaiterPointer& LocalDatabaseService::_wait(const QObject& owner,
                                                                       std::coroutine_handle<> awaiting,
                                                                       WaiterPointer& waiter)
{
    QObject* resumer = QAbstractEventDispatcher::instance();
    waiter = std::make_shared<Waiter>(
        Waiter{.awaiting = awaiting, .owner = &owner, .service = this, .resumer = resumer != nullptr ? resumer : this});
    _waiters.push_back(waiter);
    return waiter;
}

void LocalDatabaseService::_handBack(WaiterPointer waiter)
{
    QObject* resumer = waiter->resumer;
    QMetaObject::invokeMethod(
        resumer, [waiter = std::move(waiter)] { waiter->resume(); }, Qt::QueuedConnection);
}

QCoro::Task<> LocalDatabaseService::database()
{
    co_await _opened(*this);
}

QCoro::Task<> LocalDatabaseService::_opened(const QObject& owner)
{
    if (_isDestroying) {
        throw OwnerGone{};
    }
    if (_isOpen) {
        co_return;
    }
    if (!_pendingOpen) {
        _pendingOpen = _startOpen();
    }
    const std::shared_ptr<PendingOpen> open = _pendingOpen;
    HandBack handBack(*this, owner, [open](const WaiterPointer& waiter) { open->waiters.push_back(waiter); });
    co_await handBack;
    if (open->failure) {
        std::rethrow_exception(open->failure);
    }
}

const DatabaseIntegrity& LocalDatabaseService::integrity() const
{
    return _integrity;
}

const std::optional<QString>& LocalDatabaseService::healingFailure() const
{
    return _healingFailure;
}

void LocalDatabaseService::_afterOpen(const OpenReport& report)
{
    _healingFailure = report.healingFailure;
    if (report.healingFailure) {
        const QString error = *report.healingFailure;
        logAndReport(QStringLiteral("Warning during outbox self-healing/pruning: %1").arg(error));
        emit healingFailed(error);
    }
    runDetached(_checkIntegrity(report.path), source);
}

// The check runs on the thread pool, off both this thread and the worker.
QCoro::Task<> LocalDatabaseService::_checkIntegrity(QString path)
{
    auto checked = std::make_shared<DatabaseIntegrity>();
    const auto pending = std::make_shared<PendingCheck>();
    _pendingCheck = pending;
    HandBack handBack(*this, *this, [checked, path](const WaiterPointer& waiter) {
        QThreadPool::globalInstance()->start([checked, path, waiter]() mutable {
            *checked = DatabaseIntegrityCheck::quickCheck(path);
            _handBack(std::move(waiter));
        });
    });
    co_await handBack;
    const DatabaseIntegrity integrity = *checked;
    if (integrity.verdict == DatabaseIntegrity::Verdict::damaged) {
        logAndReport(QStringLiteral("The local database file %1 is damaged: %2")
                         .arg(path, integrity.problems.join(QStringLiteral("; "))));
    } else if (integrity.verdict == DatabaseIntegrity::Verdict::unchecked) {
        logAndReport(QStringLiteral("The local database file %1 could not be checked: %2")
                         .arg(path, integrity.problems.join(QStringLiteral("; "))));
    }
    _integrity = integrity;
    const QPointer<LocalDatabaseService> alive(this);
    emit integrityChecked(integrity);
    // A service destroyed by a receiver has unwound the waiters already.
    if (!alive) {
        co_return;
    }
    if (_pendingCheck == pending) {
        _pendingCheck.reset();
    }
    for (const WaiterPointer& waiter : std::exchange(pending->waiters, {})) {
        waiter->resume();
    }
}

QCoro::Task<> LocalDatabaseService::_checkEnded()
{
    if (const std::shared_ptr<PendingCheck> check = _pendingCheck) {
        HandBack ended(*this, *this, [check](const WaiterPointer& waiter) { check->waiters.push_back(waiter); });
        co_await ended;
    }
}

// A job sent meanwhile opens the file again, and its check reads it: closing
// repeats until nothing holds the file.
QCoro::Task<> LocalDatabaseService::_closeEverything()
{
    do {
        co_await close();
        co_await _checkEnded();
    } while (_isOpen || _pendingOpen || _pendingCheck);
}

QCoro::Task<QString> LocalDatabaseService::setAside(QString label, int unsyncedRows)
{
    co_await _closeEverything();
    const QString path = filePath();
    const QFileInfo file(path);
    const QString asidePath = file.dir().filePath(QStringLiteral("%1-%2.db").arg(file.completeBaseName(), label));
    // Nothing can open the file between the close and the moves: both run in
    // this turn of the event loop.
    moveDatabaseFiles(path, asidePath);
    qInfo().noquote() << QStringLiteral("ℹ️ [%1]: The local database was set aside at %2").arg(source, asidePath);
    if (unsyncedRows > 0) {
        logAndReport(QStringLiteral("The local database set aside at %1 holds %2 record(s) the back end never took")
                         .arg(asidePath)
                         .arg(unsyncedRows));
    }
    _integrity = DatabaseIntegrity{};
    _healingFailure.reset();
    const QPointer<LocalDatabaseService> alive(this);
    emit integrityChecked(_integrity);
    if (alive) {
        emit fileSetAside(asidePath);
    }
    co_return asidePath;
}

QCoro::Task<> LocalDatabaseService::close()
{
    if (const std::shared_ptr<PendingOpen> open = _pendingOpen) {
        // Its failure is delivered to the callers that asked for the open;
        // closing only has to wait until the worker is done with it.
        HandBack openEnded(*this, *this, [open](const WaiterPointer& waiter) { open->waiters.push_back(waiter); });
        co_await openEnded;
    }
    _isOpen = false;
    HandBack closed(*this, *this, [this](const WaiterPointer& waiter) { _postClose(waiter); });
    co_await closed;
}

// The worker's thread starts with the first task: a service that nothing asks
// for its database (the pairing screen's) never starts one.
void LocalDatabaseService::_sendToWorker(std::function<void()> task)
{
    if (!_thread.isRunning()) {
        _thread.start();
    }
    QMetaObject::invokeMethod(_worker, std::move(task), Qt::QueuedConnection);
}

void LocalDatabaseService::_post(std::function<void(Db*)> work, WaiterPointer waiter)
{
    _sendToWorker([work = std::move(work), waiter = std::move(waiter), worker = _worker]() mutable {
        work(worker->database());
        // What the job captured is let go of here, on the worker.
        work = nullptr;
        _handBack(std::move(waiter));
    });
}

void LocalDatabaseService::_postClose(WaiterPointer waiter)
{
    _sendToWorker([waiter = std::move(waiter), worker = _worker]() mutable {
        worker->close();
        _handBack(std::move(waiter));
    });
}

Db& LocalDatabaseService::_requireOpen(Db* database)
{
    if (database == nullptr) {
        throw DatabaseError(QStringLiteral("The local database was closed before the operation ran."));
    }
    return *database;
}

// The open's outcome comes back once, whoever waits for it; a service gone by
// then has already unwound them.
std::shared_ptr<LocalDatabaseService::PendingOpen> LocalDatabaseService::_startOpen()
{
    auto open = std::make_shared<PendingOpen>();
    QObject* resumer = QAbstractEventDispatcher::instance();
    _sendToWorker([open, worker = _worker, service = QPointer<LocalDatabaseService>(this),
                   resumer = resumer != nullptr ? resumer : this] {
        try {
            open->report = worker->open();
        } catch (...) {
            open->failure = std::current_exception();
        }
        QMetaObject::invokeMethod(
            resumer,
            [open, service] {
                if (service) {
                    service->_finishOpen(open);
                }
            },
            Qt::QueuedConnection);
    });
    return open;
}

// Everyone waiting for the open resumes with its outcome; the service may be
// destroyed by one of them, so nothing of it is touched after the first.
void LocalDatabaseService::_finishOpen(const std::shared_ptr<PendingOpen>& open)
{
    if (_pendingOpen == open) {
        _pendingOpen.reset();
        _isOpen = !open->failure;
        if (_isOpen) {
            _afterOpen(*open->report);
        }
    }
    for (const WaiterPointer& waiter : std::exchange(open->waiters, {})) {
        waiter->resume();
    }
}
