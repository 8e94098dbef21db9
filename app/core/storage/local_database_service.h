#pragma once

#include "core/storage/database_integrity.h"
#include "core/storage/db.h"
#include "engine/while_alive.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

// Owner of the register's one local SQLite database ("databases/kestro_pos_local.db"
// in the application-support folder). The file is opened at first use, never
// at start-up: created at the current schema version, or upgraded step by step,
// given the columns that came without a version of their own, then healed.
// SQLite runs on one worker thread of this service; callers send it jobs, and
// a transaction is one job, so nothing interleaves inside it.
//
// A damaged file is said, never hidden or rewritten: after each open SQLite's
// quick check reads the file on a connection of its own, off both threads, so
// it holds up neither the first screen nor the first sale. A damaged file and
// a healing step that fails are logged, reported to error reporting and
// published through the signals below.
//
// Lifetimes. Nothing resumes into a destroyed object: work an object starts
// (a coroutine, a database job, a request, a timer, a print) never resumes
// into it after it is gone. Every object that starts work is a QObject, the
// work's owner; each of its coroutines awaits work it does not own through
// whileAlive(this, work) (engine/while_alive.h) and database jobs through
// run(*this, job). Here that rule is kept by the hand-back: whatever the worker
// (or the quick check) did comes back to the main thread, and the waiting
// coroutine is resumed with it only while its owner and this service both
// live; otherwise it is unwound with OwnerGone, which runs no further
// statement of the owner and frees every frame. This service never leaves
// work behind it either: when it is destroyed, the worker first finishes every
// job already sent (what they committed stays), then every coroutine still
// waiting here is unwound at once, so none waits for an event loop that may
// not turn again.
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

    // Runs `job(Db&)` on the worker after the database is open and yields its
    // result to `owner`'s coroutine, or unwinds it with OwnerGone when `owner`
    // or this service is gone by then (the job has still run). A job receives
    // values and returns values; it never touches objects of the user-interface
    // thread. Whatever it throws reaches the awaiting caller. Inside a
    // coroutine, name a capturing job before awaiting it
    // (`auto job = [...](Db& d) {...}; co_await db.run(*this, std::move(job));`):
    // GCC 12 destroys a capturing lambda temporary twice when it sits in a
    // co_await expression.
    template <typename Job> QCoro::Task<std::invoke_result_t<Job&, Db&>> run(const QObject& owner, Job job);

    // Whether there is a database to read: it is open, or its file was left by
    // an earlier run. A read of what a terminal that never stored anything has
    // cached can then answer "nothing" without making the database.
    bool exists() const;
    // Where the database file is, or is to be made; empty when the system
    // names no application-data folder.
    static QString filePath();

    // Closes the database when it is open; the next use opens it again.
    QCoro::Task<> close();

    // Sets the file aside for good: closes the database and the quick check's
    // connection, then moves the file with its -wal and -shm, owner-only, to
    // "kestro_pos_local-<label>.db" (and its -wal, -shm) in the same folder,
    // where the register never reads them again; the next use starts a fresh
    // file. `unsyncedRows` are the rows of work it holds that the back end
    // never took: when there are any, that is logged and reported. Yields
    // the new path of the file. A move that fails puts back what was moved
    // and throws DatabaseError with the reason; the file then stays in use.
    QCoro::Task<QString> setAside(QString label, int unsyncedRows);

    // What the quick check after the latest open found (unchecked until it ran).
    const DatabaseIntegrity& integrity() const;
    // The error of the healing step that failed at the latest open, if one did.
    const std::optional<QString>& healingFailure() const;

signals:
    void integrityChecked(const DatabaseIntegrity& integrity);
    void healingFailed(const QString& error);
    // The file was set aside: whatever was read from it belongs to records
    // this register no longer holds.
    void fileSetAside(const QString& newPath);

private:
    class Worker;
    // What one open did beyond opening.
    struct OpenReport {
        QString path;
        std::optional<QString> healingFailure;
    };

    // One coroutine suspended until work off the main thread comes back. Only
    // the main thread reads or writes it once it is registered.
    struct Waiter {
        std::coroutine_handle<> awaiting;
        QPointer<const QObject> owner;
        QPointer<LocalDatabaseService> service;
        QObject* resumer = nullptr; // lives on the main thread, outlives the service
        bool isSettled = false;
        bool isUnwound = false;

        // Main thread: resumes the coroutine once, unwinding it when its owner
        // or the service is gone.
        void resume();
        // Main thread, from the service's destructor: resumes it to be unwound.
        void unwind();
    };
    using WaiterPointer = std::shared_ptr<Waiter>;

    // Any thread: the work of `waiter` is done; it resumes on the main thread.
    static void _handBack(WaiterPointer waiter);

    // Suspends the awaiting coroutine, registers it as a waiter and calls
    // `start` with it; the work `start` sets going ends with _handBack. It is
    // always named before it is awaited (GCC 12 copies an awaited temporary),
    // so the frame's own object is the one suspended and resumed.
    class HandBack {
    public:
        HandBack(LocalDatabaseService& service, const QObject& owner, std::function<void(const WaiterPointer&)> start)
            : _service(service)
            , _owner(owner)
            , _start(std::move(start))
        {
        }
        // A service being destroyed takes no more work: the caller is unwound at once.
        bool await_ready() const noexcept { return _service._isDestroying; }
        void await_suspend(std::coroutine_handle<> awaiting) { _start(_service._wait(_owner, awaiting, _waiter)); }
        void await_resume() const
        {
            if (!_waiter || _waiter->isUnwound) {
                throw OwnerGone{};
            }
        }

    private:
        LocalDatabaseService& _service;
        const QObject& _owner;
        std::function<void(const WaiterPointer&)> _start;
        WaiterPointer _waiter;
    };

    // An open under way, shared by everyone waiting for it.
    struct PendingOpen {
        std::optional<OpenReport> report;
        std::exception_ptr failure;
        std::vector<WaiterPointer> waiters;
    };

    // What a job hands back to the coroutine awaiting it.
    template <typename Result> struct JobOutcome {
        std::optional<std::conditional_t<std::is_void_v<Result>, std::monostate, Result>> value;
        std::exception_ptr failure;
    };

    // Registers a waiter for `awaiting` on behalf of `owner`, kept in `waiter` too.
    const WaiterPointer& _wait(const QObject& owner, std::coroutine_handle<> awaiting, WaiterPointer& waiter);
    // Completes once the database is open, for `owner`'s coroutine.
    QCoro::Task<> _opened(const QObject& owner);
    // What the quick check in flight owes the callers that close meanwhile.
    struct PendingCheck {
        std::vector<WaiterPointer> waiters;
    };
    // Completes once no quick check reads the file.
    QCoro::Task<> _checkEnded();
    // Closes the database and the quick check's connection, and completes
    // when neither is open and no open is under way.
    QCoro::Task<> _closeEverything();

    // Queues `task` on the worker's thread, starting the thread first if needed.
    void _sendToWorker(std::function<void()> task);
    // Queues `work` on the worker; it receives the open database, or nullptr
    // when the database was closed before it ran; `waiter` is handed back after it.
    void _post(std::function<void(Db*)> work, WaiterPointer waiter);
    // Queues closing the database on the worker; `waiter` is handed back after it.
    void _postClose(WaiterPointer waiter);
    static Db& _requireOpen(Db* database);
    std::shared_ptr<PendingOpen> _startOpen();
    void _finishOpen(const std::shared_ptr<PendingOpen>& open);
    void _afterOpen(const OpenReport& report);
    QCoro::Task<> _checkIntegrity(QString path);

    QThread _thread;
    Worker* _worker = nullptr;
    bool _isOpen = false;
    bool _isDestroying = false;
    std::shared_ptr<PendingOpen> _pendingOpen;
    std::shared_ptr<PendingCheck> _pendingCheck;
    std::vector<WaiterPointer> _waiters; // suspended here, not yet resumed
    DatabaseIntegrity _integrity;
    std::optional<QString> _healingFailure;
};

template <typename Job>
QCoro::Task<std::invoke_result_t<Job&, Db&>> LocalDatabaseService::run(const QObject& owner, Job job)
{
    using Result = std::invoke_result_t<Job&, Db&>;
    co_await _opened(owner);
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
    // The work moves to the worker and is let go of there, with all it captured.
    HandBack handBack(*this, owner, [this, &work](const WaiterPointer& waiter) { _post(std::move(work), waiter); });
    co_await handBack;
    if (outcome->failure) {
        std::rethrow_exception(outcome->failure);
    }
    if constexpr (!std::is_void_v<Result>) {
        co_return std::move(*outcome->value);
    }
}
