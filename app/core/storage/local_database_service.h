#pragma once

#include "core/storage/database_integrity.h"
#include "core/storage/db.h"

#include <QAbstractEventDispatcher>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QThread>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

// Owner of the register's one local SQLite database ("databases/kestro_pos_local.db"
// in the application-support folder). The file is opened at first use, never
// at start-up: created at the current schema version, or upgraded step by step,
// then healed. SQLite runs on one worker thread of this service; callers send it
// jobs, and a transaction is one job, so nothing interleaves inside it.
//
// A damaged file is said, never hidden or rewritten: after each open SQLite's
// quick check reads the file on a connection of its own, off both threads, so
// it holds up neither the first screen nor the first sale. A damaged file and
// a healing step that fails are logged, reported to error reporting and
// published through the signals below.
class LocalDatabaseService : public QObject {
    Q_OBJECT

public:
    // A clean-up the tables' owners run at every open, before any job.
    using OpenStep = void (*)(Db& database);

    // Every open runs `openSteps` in order, outside any transaction, under
    // one guard: a failing step is logged and reported, the steps after it are
    // skipped for that open, and the database is still open.
    explicit LocalDatabaseService(QList<OpenStep> openSteps = {});
    ~LocalDatabaseService() override;
    LocalDatabaseService(const LocalDatabaseService&) = delete;
    LocalDatabaseService& operator=(const LocalDatabaseService&) = delete;

    // Completes once the database is open, opening it when needed. Callers
    // that arrive while an open runs share it, its result and its failure; a
    // failed open is not remembered, the next call tries again.
    QCoro::Task<> database();

    // Runs `job(Db&)` on the worker after `database()` and yields its result.
    // A job receives values and returns values; it never touches objects of the
    // user-interface thread. Whatever it throws reaches the awaiting caller.
    // Inside a coroutine, name a capturing job before awaiting it
    // (`auto job = [...](Db& d) {...}; co_await db.run(std::move(job));`):
    // GCC 12 destroys a capturing lambda temporary twice when it sits in a
    // co_await expression.
    template <typename Job> QCoro::Task<std::invoke_result_t<Job&, Db&>> run(Job job);

    // Closes the database when it is open; the next use opens it again.
    QCoro::Task<> close();

    // What the quick check after the latest open found (unchecked until it ran).
    const DatabaseIntegrity& integrity() const;
    // The error of the healing step that failed at the latest open, if one did.
    const std::optional<QString>& healingFailure() const;

signals:
    void integrityChecked(const DatabaseIntegrity& integrity);
    void healingFailed(const QString& error);

private:
    class Worker;
    // What one open did beyond opening.
    struct OpenReport {
        QString path;
        std::optional<QString> healingFailure;
    };

    // Queues `task` on the worker; it receives the open database, or nullptr
    // when the database was closed before the task ran.
    void _post(std::function<void(Db*)> task);

    // What a job hands back to the coroutine awaiting it.
    template <typename Result> struct JobOutcome {
        std::optional<std::conditional_t<std::is_void_v<Result>, std::monostate, Result>> value;
        std::exception_ptr failure;
    };

    // Suspends the awaiting coroutine while `work` runs on the worker, and
    // resumes it on its own thread once the work is done: one event each way.
    // `work` is the awaiting frame's until it is moved to the worker: GCC 12
    // copies an awaited object, and a copy of the work would copy everything
    // the job captured (and let go of it on this thread).
    class JobHandoff {
    public:
        JobHandoff(LocalDatabaseService& service, std::function<void(Db*)>& work)
            : _service(service)
            , _work(work)
        {
        }
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> awaiting)
        {
            QObject* resumer = QAbstractEventDispatcher::instance();
            if (resumer == nullptr) {
                resumer = &_service;
            }
            _service._post([work = std::move(_work), awaiting, resumer](Db* database) {
                work(database);
                QMetaObject::invokeMethod(
                    resumer, [awaiting] { awaiting.resume(); }, Qt::QueuedConnection);
            });
        }
        void await_resume() const noexcept { }

    private:
        LocalDatabaseService& _service;
        std::function<void(Db*)>& _work;
    };
    static Db& _requireOpen(Db* database);
    QFuture<OpenReport> _startOpen();
    // True for the one caller that settled the open.
    bool _settleOpen(quint64 attempt, bool isOpen);
    void _afterOpen(const OpenReport& report);
    QCoro::Task<> _checkIntegrity(QString path);

    QThread _thread;
    Worker* _worker = nullptr;
    bool _isOpen = false;
    std::optional<QFuture<OpenReport>> _pendingOpen;
    quint64 _openAttempt = 0;
    DatabaseIntegrity _integrity;
    std::optional<QString> _healingFailure;
};

template <typename Job> QCoro::Task<std::invoke_result_t<Job&, Db&>> LocalDatabaseService::run(Job job)
{
    using Result = std::invoke_result_t<Job&, Db&>;
    co_await database();
    // Shared, so the worker never writes into a frame that is gone.
    auto outcome = std::make_shared<JobOutcome<Result>>();
    std::function<void(Db*)> work = [outcome, job = std::move(job)](Db* database) mutable {
        try {
            if constexpr (std::is_void_v<Result>) {
                job(_requireOpen(database));
            } else {
                outcome->value.emplace(job(_requireOpen(database)));
            }
        } catch (...) {
            outcome->failure = std::current_exception();
        }
    };
    JobHandoff handoff(*this, work);
    co_await handoff;
    if (outcome->failure) {
        std::rethrow_exception(outcome->failure);
    }
    if constexpr (!std::is_void_v<Result>) {
        co_return std::move(*outcome->value);
    }
}
