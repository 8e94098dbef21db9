#pragma once

#include <QtGlobal>

#include <chrono>

// How long one network print job may take, from the start of its connect to
// the printer's acknowledgement of its last byte: `base`, plus `perKilobyte`
// for every 1,024 bytes written.
//
// The base covers the 2.5 s connect, the pauses after the wake bytes and the
// head, and a printer waking from standby. The allowance assumes 1 KB/s, below
// what the slowest thermal printers in use take once their receive buffer
// (4 KB and more) is full: dense text at 50 mm/s is about 0.6 KB/s, raster
// images about 19 KB/s. So a text document of up to some 17 KB, or any image,
// is taken in time, while a printer that stopped reading fails an ordinary
// receipt in about 6.5 s.
struct NetworkJobDeadline {
    std::chrono::milliseconds base{5000};
    std::chrono::milliseconds perKilobyte{1000};

    // The time `byteCount` more bytes add.
    std::chrono::milliseconds allowanceFor(qsizetype byteCount) const
    {
        return std::chrono::milliseconds(perKilobyte.count() * byteCount / 1024);
    }
};
