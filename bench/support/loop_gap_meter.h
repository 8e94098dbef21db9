#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

// The longest time between two turns of the event loop while it lives: a
// 1 ms timer notes how late each of its ticks comes.
class LoopGapMeter {
public:
    LoopGapMeter()
    {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(1);
        QObject::connect(&_timer, &QTimer::timeout, &_timer, [this] {
            _longestGapNs = std::max(_longestGapNs, _sinceTick.nsecsElapsed());
            _sinceTick.restart();
        });
        _sinceTick.start();
        _timer.start();
    }

    double longestGapMs() const
    {
        return static_cast<double>(std::max(_longestGapNs, _sinceTick.nsecsElapsed())) / 1e6;
    }

private:
    QTimer _timer;
    QElapsedTimer _sinceTick;
    qint64 _longestGapNs = 0;
};
