#pragma once

#include "sheet_pages.h"

namespace SheetPages {

// The printer failure dialog over a screen: with backup printers to reroute
// to, with none, and while a retry runs (until `clock` goes).
QList<SheetPage> printerFailure(const Clock& clock);

} // namespace SheetPages
