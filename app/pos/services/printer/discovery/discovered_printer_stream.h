#pragma once

#include "core/utils/delete_later.h"
#include "pos/services/printer/models/discovered_printer.h"

#include <QObject>

#include <memory>

// Printers as a discovery finds them, in the order found. A stream starts on
// the next turn of the event loop, so its owner connects first; it emits
// nothing after `finished`. Dropping it stops the listening at once: whatever
// still runs behind it reports to nobody.
class DiscoveredPrinterStream : public QObject {
    Q_OBJECT

public:
    bool isFinished() const;

signals:
    void printerFound(const DiscoveredPrinter& printer);
    void progressChanged(double fraction); // network scans: hosts probed, 0 to 1
    void finished();

protected:
    DiscoveredPrinterStream();

    // Emit, then answer whether the stream is still alive: an owner may drop
    // it from inside a signal.
    bool _deliver(const DiscoveredPrinter& printer);
    bool _reportProgress(double fraction);
    void _finish();

private:
    bool _isFinished = false;
};

// Streams are dropped from inside their own signals, so they go later.
using DiscoveredPrinterStreamPtr = std::unique_ptr<DiscoveredPrinterStream, DeleteLater>;
