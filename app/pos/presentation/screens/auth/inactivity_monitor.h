#pragma once

#include <QObject>

#include <memory>

class Clock;
class ClockTimer;

// The idle timer behind the register's auto-lock, without a window: while a
// staff member is signed in and the store's "auto_lock_timeout" is above 0,
// that many seconds without anyone touching the screen ask for the lock. The
// idle period starts over on every touch, when a session begins or ends, and
// when the timeout changes; without a session, or at 0 or less, no timer runs.
class InactivityMonitor : public QObject {
    Q_OBJECT

public:
    explicit InactivityMonitor(const Clock& clock, QObject* parent = nullptr);
    ~InactivityMonitor() override;

    // Whether a staff session exists.
    void setSessionPresent(bool isPresent);
    // Whole seconds of inactivity before the lock; 0 or less never locks.
    void setTimeoutSeconds(qint64 seconds);
    // Someone pressed, dragged, released or touched.
    void recordActivity();

    // Whether the idle period is running.
    bool isArmed() const;

signals:
    // The idle period ran out with a staff member signed in.
    void lockRequested();

private:
    void _restart();
    void _expire();

    const Clock& _clock;
    bool _isSessionPresent = false;
    qint64 _timeoutSeconds = 0;
    std::unique_ptr<ClockTimer> _timer;
};
