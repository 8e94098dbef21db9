#pragma once

#include "sheet_pages.h"

namespace SheetPages {

// Each kind of notice floating over a screen: a success, a failure and a
// plain notice, shown on `clock` (which must outlive the pictures).
QList<SheetPage> snackBars(const Clock& clock);

} // namespace SheetPages
