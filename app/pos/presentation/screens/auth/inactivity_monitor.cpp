#include "pos/presentation/screens/auth/inactivity_monitor.h"

#include "core/utils/clock.h"
#include "core/utils/guarded_call.h"

#include <algorithm>
#include <chrono>
#include <limits>

// The longest wait a timer can hold (its milliseconds are an int): a store
// timeout beyond it, some 24 days, waits that long instead of overflowing into
// a timer that never runs or runs at once.
static constexpr qint64 longestTimeoutSeconds = std::numeric_limits<int>::max() / 1000;

InactivityMonitor::InactivityMonitor(const Clock& clock, QObject* parent)
    : QObject(parent)
    , _clock(clock)
{
}

InactivityMonitor::~InactivityMonitor() = default;

void InactivityMonitor::setSessionPresent(bool isPresent)
{
    if (isPresent == _isSessionPresent) {
        return;
    }
    _isSessionPresent = isPresent;
    _restart();
}

void InactivityMonitor::setTimeoutSeconds(qint64 seconds)
{
    if (seconds == _timeoutSeconds) {
        return;
    }
    _timeoutSeconds = seconds;
    _restart();
}

void InactivityMonitor::recordActivity()
{
    _restart();
}

bool InactivityMonitor::isArmed() const
{
    return _timer != nullptr && _timer->isActive();
}

void InactivityMonitor::_restart()
{
    if (_timer != nullptr) {
        _timer->stop();
    }
    if (!_isSessionPresent || _timeoutSeconds <= 0) {
        return;
    }
    const std::chrono::milliseconds period = std::chrono::seconds(std::min(_timeoutSeconds, longestTimeoutSeconds));
    // Touches come many a second while a finger drags: the timer is made again
    // only when the period itself changed.
    if (_timer == nullptr || _timer->interval() != period) {
        _timer = _clock.makeTimer(period, TimerKind::singleShot);
        connect(_timer.get(), &ClockTimer::timeout, this, &InactivityMonitor::_expire);
    }
    _timer->start();
}

void InactivityMonitor::_expire()
{
    runGuarded([this] { emit lockRequested(); }, QStringLiteral("InactivityMonitor"));
}
