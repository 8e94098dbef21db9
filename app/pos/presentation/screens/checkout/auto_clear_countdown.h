#pragma once

#include <QObject>

#include <memory>
#include <optional>

class Clock;
class ClockTimer;

// The success stages' way back to a new ticket: a delay above 0 counts down
// in 1 s steps and then expires; 0 expires once the stage is first shown; none
// or a negative delay never does. A print pauses it for good.
class AutoClearCountdown : public QObject {
    Q_OBJECT

public:
    // The delay is taken once, when the stage is built. `clock` must outlive this.
    AutoClearCountdown(std::optional<int> delaySeconds, const Clock& clock, QObject* parent = nullptr);
    ~AutoClearCountdown() override;

    std::optional<int> delaySeconds() const { return _delaySeconds; }
    // Absent while no countdown shows.
    std::optional<int> secondsRemaining() const { return _secondsRemaining; }
    // What is left of the delay, 1 at the start.
    double remainingFraction() const;

    // The stage's first frame.
    void start();
    // One second passed: the timer's step, also called by hand.
    void tick();
    // Stops the countdown for good; nothing when none runs.
    void pause();

signals:
    void changed();
    void expired();

private:
    std::optional<int> _delaySeconds;
    std::optional<int> _secondsRemaining;
    std::unique_ptr<ClockTimer> _timer;
    bool _hasStarted = false;
};
