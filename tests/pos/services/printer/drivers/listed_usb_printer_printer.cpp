/*
 * Writes a printer on one line, such as {Till | till | - | queue}, with a dash for no device
 * address.
 */
#include "pos/services/printer/drivers/listed_usb_printer_printer.h"

void PrintTo(const ListedUsbPrinter& printer, std::ostream* out)
{
    *out << "{" << printer.name.toStdString() << " | " << printer.queueName.toStdString() << " | "
         << printer.deviceUri.value_or("-").toStdString() << (printer.isDirectUsb ? " | direct}" : " | queue}");
}
