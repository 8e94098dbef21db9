#pragma once

#include <QDateTime>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <vector>

enum class TimerKind {
    singleShot,
    repeating,
};

// A timer made by a Clock. It fires timeout() once `interval` after start(),
// or every `interval` when repeating, until stopped or destroyed. Its owner
// keeps it (usually as a member) and connects to timeout() with itself as the
// context, as it would with a QTimer.
class ClockTimer : public QObject {
    Q_OBJECT

public:
    std::chrono::milliseconds interval() const { return _interval; }
    TimerKind kind() const { return _kind; }

    // Starts counting `interval` from now; a running timer starts over.
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

signals:
    void timeout();

protected:
    ClockTimer(std::chrono::milliseconds interval, TimerKind kind)
        : _interval(interval)
        , _kind(kind)
    {
    }

private:
    std::chrono::milliseconds _interval;
    TimerKind _kind;
};

// The time source of everything whose behaviour depends on the time (keys made
// of epoch milliseconds, daily sequences, retry gates) and the maker of every
// timer a screen, a controller or a service waits on, so tests set the time and
// fire the timers instead of waiting.
class Clock {
public:
    Clock() = default;
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;
    // Ends every sleep still under way: a clock that is gone fires nothing,
    // so each is unwound with OwnerGone (engine/while_alive.h) rather
    // than left waiting for ever.
    virtual ~Clock();

    virtual QDateTime now() const = 0;
    // A stopped timer; making one does not change the time, hence const.
    virtual std::unique_ptr<ClockTimer> makeTimer(std::chrono::milliseconds interval, TimerKind kind) const = 0;

    // Completes `duration` from now, or fails with OwnerGone when the clock
    // is destroyed first.
    QCoro::Task<> sleep(std::chrono::milliseconds duration) const;

private:
    class Sleep;

    // The sleeps under way; sleeping does not change the time, hence mutable.
    mutable std::vector<Sleep*> _sleeps;
    bool _isEnding = false;
};

class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    std::unique_ptr<ClockTimer> makeTimer(std::chrono::milliseconds interval, TimerKind kind) const override;
};
