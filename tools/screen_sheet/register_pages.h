#pragma once

#include "sheet_pages.h"

namespace SheetPages {

// The register at both sizes and scales, empty, with kitchen rounds and with
// a dine-in ticket's table and customer, and with the notice of a ticket a
// void in the orders hub cleared; the catalogue's empty states; the
// option picker in its layouts; the custom item dialog with its messages;
// tiles, chips, suggestions and ticket lines; the table and detach dialogs.
// Each register page keeps a terminal of its own in `sessions` until the
// sheet ends.
QList<SheetPage> registerPages(QObject& sessions);

} // namespace SheetPages
