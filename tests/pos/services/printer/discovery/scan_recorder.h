#pragma once

#include "pos/services/printer/discovery/discovered_printer_stream.h"
#include "support/capture_printer.h"
#include "support/hang_timeout.h"

#include <QList>
#include <QObject>

#include <chrono>

namespace test {

// Everything one discovery stream reported, with when it reported it.
class ScanRecorder : public QObject {
public:
    explicit ScanRecorder(DiscoveredPrinterStream& stream);

    // Runs the event loop until the stream has finished; false after `timeout`
    // (by default, only when it never does).
    bool waitForFinish(std::chrono::milliseconds timeout = hangTimeout);

    QList<DiscoveredPrinter> printers;
    QList<double> progress;
    QList<CaptureClock::time_point> progressTimes;
    bool hasFinished = false;

private:
    DiscoveredPrinterStream& _stream;
};

} // namespace test
