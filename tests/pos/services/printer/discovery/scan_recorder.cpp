/*
 * Collects what one discovery stream signals from the moment of construction; anything sent
 * earlier is missed. The stream is kept by reference and must outlive the recorder's last wait.
 */
#include "pos/services/printer/discovery/scan_recorder.h"

#include "support/wait_until.h"

namespace test {

ScanRecorder::ScanRecorder(DiscoveredPrinterStream& stream)
    : _stream(stream)
{
    connect(&stream, &DiscoveredPrinterStream::printerFound, this,
            [this](const DiscoveredPrinter& printer) { printers.append(printer); });
    connect(&stream, &DiscoveredPrinterStream::progressChanged, this, [this](double fraction) {
        progress.append(fraction);
        progressTimes.append(CaptureClock::now());
    });
    // Remembers a finish that comes before waitForFinish is called, whose condition reads this
    // flag.
    connect(&stream, &DiscoveredPrinterStream::finished, this, [this] { hasFinished = true; });
}

bool ScanRecorder::waitForFinish(std::chrono::milliseconds timeout)
{
    return waitUntil(
        &_stream, &DiscoveredPrinterStream::finished, [this] { return hasFinished; }, timeout);
}

} // namespace test
