#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace test {

// Sets the process's local time zone (a TZ rule such as "<+05>-5") for the
// life of the object and restores the previous one afterwards.
class PinnedTimeZone {
public:
    explicit PinnedTimeZone(const char* rule)
        : _savedZone(qgetenv("TZ"))
        , _hadZone(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", rule);
        tzset();
    }

    ~PinnedTimeZone()
    {
        if (_hadZone) {
            qputenv("TZ", _savedZone);
        } else {
            qunsetenv("TZ");
        }
        tzset();
    }

    PinnedTimeZone(const PinnedTimeZone&) = delete;
    PinnedTimeZone& operator=(const PinnedTimeZone&) = delete;

private:
    QByteArray _savedZone;
    bool _hadZone = false;
};

} // namespace test
