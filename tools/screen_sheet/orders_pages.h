#pragma once

#include "sheet_pages.h"

namespace SheetPages {

// The orders hub (wide and narrow, a dine-in sale open), the void and refund dialogs (idle and
// busy), the outbox activity sheet and the station selector, over a terminal
// whose sales were made offline; `sessions` keeps that terminal until it goes.
QList<SheetPage> orders(QObject& sessions);

} // namespace SheetPages
