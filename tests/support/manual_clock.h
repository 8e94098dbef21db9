#pragma once

#include "core/utils/clock.h"

namespace test {

// A clock the test moves by hand.
class ManualClock : public Clock {
public:
    explicit ManualClock(QDateTime start)
        : _now(std::move(start))
    {
    }
    QDateTime now() const override { return _now; }
    void set(QDateTime time) { _now = std::move(time); }
    void advanceMs(qint64 ms) { _now = _now.addMSecs(ms); }

private:
    QDateTime _now;
};

} // namespace test
