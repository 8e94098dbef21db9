#pragma once

#include "sheet_pages.h"

namespace SheetPages {

// The till: the shift gate (the form with the failed check's message, a
// preset chosen, a running shift), the till
// control centre (with and without a shift), the cash drop (paid in, paid out
// with its error), the shift resolution, the blind count, and the X-report and
// the Z-report in each status, each from a till of its own that `sessions`
// keeps until it goes.
QList<SheetPage> till(QObject& sessions);

} // namespace SheetPages
