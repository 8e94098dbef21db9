#pragma once

#include "sheet_pages.h"

#include <QList>

class QObject;

namespace PrinterPages {

// The printer settings sheet: the roles tab (single and station routing), the
// scanner tab (idle with saved and found printers of every kind, a scan under
// way with an error, USB, the manual card open and busy) and the station
// category picker. Loopback printers only; nothing is scanned or printed.
// `sessions` keeps each page's terminal until the sheet ends.
QList<SheetPage> all(QObject& sessions);

} // namespace PrinterPages
