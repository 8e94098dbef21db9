#pragma once

#include "pos/services/printer/drivers/usb_printer_listing.h"

#include <ostream>

// Lets failing expectations print listed printers; found by argument-dependent
// lookup, so in the record's own (global) namespace.
void PrintTo(const ListedUsbPrinter& printer, std::ostream* out);
