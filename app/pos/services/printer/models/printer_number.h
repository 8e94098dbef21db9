#pragma once

#include <QString>

struct DiscoveredPrinter;

// Printer roles are stored as integers while a printer's identity is text. The
// number of a printer is its server id, else its id read as an integer, else a
// stable hash of its id: the same text gives the same number on every run and
// in every build, so a stored role finds its printer again after a restart.
namespace PrinterNumber {

// 32-bit FNV-1a over the UTF-8 bytes, kept to 31 bits so it is never negative.
qint64 stableHash(const QString& text);

qint64 of(const DiscoveredPrinter& printer);

} // namespace PrinterNumber
