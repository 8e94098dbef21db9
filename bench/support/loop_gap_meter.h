#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <ctime>

// The longest time between two turns of the event loop while it lives: a
// 1 ms timer notes how late each of its ticks comes. Beside it, the most
// processor time the loop's thread used between two ticks: the part of a
// stall that is the register's own work, not a wait for a busy processor.
class LoopGapMeter {
public:
    LoopGapMeter()
    {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(1);
        QObject::connect(&_timer, &QTimer::timeout, &_timer, [this] {
            _longestGapNs = std::max(_longestGapNs, _sinceTick.nsecsElapsed());
            _sinceTick.restart();
            const qint64 busyNs = threadCpuNs();
            _longestBusyNs = std::max(_longestBusyNs, busyNs - _busyAtTickNs);
            _busyAtTickNs = busyNs;
        });
        _sinceTick.start();
        _busyAtTickNs = threadCpuNs();
        _timer.start();
    }

    double longestGapMs() const
    {
        return static_cast<double>(std::max(_longestGapNs, _sinceTick.nsecsElapsed())) / 1e6;
    }

    double longestBusyMs() const { return static_cast<double>(_longestBusyNs) / 1e6; }

private:
    static qint64 threadCpuNs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    }

    QTimer _timer;
    QElapsedTimer _sinceTick;
    qint64 _longestGapNs = 0;
    qint64 _busyAtTickNs = 0;
    qint64 _longestBusyNs = 0;
};
