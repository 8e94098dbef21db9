#include "core/storage/local_database_service.h"

#include "core/services/telemetry_service.h"
#include "core/storage/database_error.h"
#include "core/storage/local_database_schema.h"
#include "core/utils/detached_task.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStandardPaths>
#include <QThreadPool>

#include <atomic>
#include <memory>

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
    const QString applicationSupport = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (applicationSupport.isEmpty()) {
        throw DatabaseError(QStringLiteral("Could not find the application-support folder for the local database."));
    }
    const QString folder = QDir(applicationSupport).filePath(folderName);
    if (!QDir().mkpath(folder)) {
        throw DatabaseError(QStringLiteral("Could not create the local database folder %1.").arg(folder));
    }
    restrictTo(folder, ownerOnlyFolder);
    const QString path = QDir(folder).filePath(fileName);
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

void restrictDatabaseFiles(const QString& path)
{
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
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

void applySchema(Db& database)
{
    const int version = userVersion(database);
    if (version == LocalDatabaseSchema::currentVersion) {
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

LocalDatabaseService::LocalDatabaseService(QList<OpenStep> openSteps)
    : QObject(nullptr)
    , _worker(new Worker(std::move(openSteps)))
{
    _thread.setObjectName(QStringLiteral("LocalDatabase"));
    _worker->moveToThread(&_thread);
    _thread.start();
}

LocalDatabaseService::~LocalDatabaseService()
{
    // Queued behind any job still waiting, so those finish first.
    QMetaObject::invokeMethod(
        _worker, [worker = _worker] { worker->close(); }, Qt::BlockingQueuedConnection);
    _thread.quit();
    _thread.wait();
    delete _worker;
}

QCoro::Task<> LocalDatabaseService::database()
{
    if (_isOpen) {
        co_return;
    }
    if (!_pendingOpen) {
        ++_openAttempt;
        _pendingOpen = _startOpen();
    }
    const QFuture<OpenReport> pending = *_pendingOpen;
    const quint64 attempt = _openAttempt;
    OpenReport report;
    try {
        report = co_await pending;
    } catch (...) {
        _settleOpen(attempt, false);
        throw;
    }
    if (_settleOpen(attempt, true)) {
        _afterOpen(report);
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

QCoro::Task<> LocalDatabaseService::_checkIntegrity(QString path)
{
    const QPointer<LocalDatabaseService> self(this);
    auto promise = std::make_shared<QPromise<DatabaseIntegrity>>();
    const QFuture<DatabaseIntegrity> checked = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, path] {
        promise->addResult(DatabaseIntegrityCheck::quickCheck(path));
        promise->finish();
    });
    const DatabaseIntegrity integrity = co_await checked;
    if (!self) {
        co_return;
    }
    if (integrity.verdict == DatabaseIntegrity::Verdict::damaged) {
        logAndReport(QStringLiteral("The local database file %1 is damaged: %2")
                         .arg(path, integrity.problems.join(QStringLiteral("; "))));
    } else if (integrity.verdict == DatabaseIntegrity::Verdict::unchecked) {
        logAndReport(QStringLiteral("The local database file %1 could not be checked: %2")
                         .arg(path, integrity.problems.join(QStringLiteral("; "))));
    }
    _integrity = integrity;
    emit integrityChecked(integrity);
}

QCoro::Task<> LocalDatabaseService::close()
{
    if (_pendingOpen) {
        const QFuture<OpenReport> pending = *_pendingOpen;
        try {
            co_await pending;
        } catch (...) {
            // The failure is delivered to the callers that asked for the open;
            // closing only has to wait until the worker is done with it.
        }
    }
    // An open that began before this close settles nothing from now on.
    ++_openAttempt;
    _pendingOpen.reset();
    _isOpen = false;
    auto promise = std::make_shared<QPromise<void>>();
    const QFuture<void> closed = promise->future();
    promise->start();
    QMetaObject::invokeMethod(
        _worker,
        [promise, worker = _worker] {
            worker->close();
            promise->finish();
        },
        Qt::QueuedConnection);
    co_await closed;
}

void LocalDatabaseService::_post(std::function<void(Db*)> task)
{
    QMetaObject::invokeMethod(
        _worker, [task = std::move(task), worker = _worker] { task(worker->database()); }, Qt::QueuedConnection);
}

Db& LocalDatabaseService::_requireOpen(Db* database)
{
    if (database == nullptr) {
        throw DatabaseError(QStringLiteral("The local database was closed before the operation ran."));
    }
    return *database;
}

QFuture<LocalDatabaseService::OpenReport> LocalDatabaseService::_startOpen()
{
    auto promise = std::make_shared<QPromise<OpenReport>>();
    const QFuture<OpenReport> opened = promise->future();
    promise->start();
    QMetaObject::invokeMethod(
        _worker,
        [promise, worker = _worker] {
            try {
                promise->addResult(worker->open());
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        },
        Qt::QueuedConnection);
    return opened;
}

bool LocalDatabaseService::_settleOpen(quint64 attempt, bool isOpen)
{
    if (attempt != _openAttempt || !_pendingOpen) {
        return false;
    }
    _pendingOpen.reset();
    _isOpen = isOpen;
    return true;
}
