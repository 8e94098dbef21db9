/*
 * Emits a discovery's signals for the streams derived from it, which stop working once a report
 * answers that they are gone.
 */
#include "pos/services/printer/discovery/discovered_printer_stream.h"

#include <QPointer>

DiscoveredPrinterStream::DiscoveredPrinterStream() = default;

bool DiscoveredPrinterStream::isFinished() const
{
    return _isFinished;
}

bool DiscoveredPrinterStream::_deliver(const DiscoveredPrinter& printer)
{
    const QPointer<DiscoveredPrinterStream> self(this);
    emit printerFound(printer);
    return !self.isNull();
}

bool DiscoveredPrinterStream::_reportProgress(double fraction)
{
    const QPointer<DiscoveredPrinterStream> self(this);
    emit progressChanged(fraction);
    return !self.isNull();
}

void DiscoveredPrinterStream::_finish()
{
    // Set before the emit, so a slot that asks isFinished() already gets true.
    _isFinished = true;
    emit finished();
}
