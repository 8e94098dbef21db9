#pragma once

#include <QDateTime>

// The time source of everything whose behaviour depends on the time (keys made
// of epoch milliseconds, daily sequences, retry gates), so tests set the time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};
