/*
 * Runs a whole-second countdown on a repeating timer: start sets the seconds, each tick lowers
 * them and reports changed, and the last tick stops the timer and reports expired.
 */
#include "pos/presentation/screens/checkout/auto_clear_countdown.h"

#include "core/utils/clock.h"

AutoClearCountdown::AutoClearCountdown(std::optional<int> delaySeconds, const Clock& clock, QObject* parent)
    : QObject(parent)
    , _delaySeconds(delaySeconds)
    , _timer(clock.makeTimer(std::chrono::seconds(1), TimerKind::repeating))
{
    connect(_timer.get(), &ClockTimer::timeout, this, &AutoClearCountdown::tick);
}

// Defined here because unique_ptr needs the full ClockTimer type to delete it, and the header only
// declares it.
AutoClearCountdown::~AutoClearCountdown() = default;

double AutoClearCountdown::remainingFraction() const
{
    if (!_secondsRemaining.has_value() || !_delaySeconds.has_value() || *_delaySeconds <= 0) {
        return 0;
    }
    return static_cast<double>(*_secondsRemaining) / *_delaySeconds;
}

void AutoClearCountdown::start()
{
    if (_hasStarted || !_delaySeconds.has_value() || *_delaySeconds < 0) {
        return;
    }
    _hasStarted = true;
    if (*_delaySeconds == 0) {
        emit expired();
        return;
    }
    _secondsRemaining = *_delaySeconds;
    _timer->start();
    emit changed();
}

void AutoClearCountdown::tick()
{
    if (!_secondsRemaining.has_value()) {
        return;
    }
    // With a delay of 3 the value goes 3, 2, 1 and the third tick expires; it never reaches 0.
    if (*_secondsRemaining > 1) {
        _secondsRemaining = *_secondsRemaining - 1;
        emit changed();
        return;
    }
    _timer->stop();
    emit expired();
}

void AutoClearCountdown::pause()
{
    if (!_secondsRemaining.has_value()) {
        return;
    }
    _timer->stop();
    // An empty value makes later ticks do nothing, and _hasStarted stays set, so start cannot
    // revive it.
    _secondsRemaining.reset();
    emit changed();
}
