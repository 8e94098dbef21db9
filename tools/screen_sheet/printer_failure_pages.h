#pragma once

#include "sheet_pages.h"

namespace SheetPages {

// The printer failure dialog over a screen: with backup printers to reroute
// to, with none, and while a retry runs.
QList<SheetPage> printerFailure();

} // namespace SheetPages
