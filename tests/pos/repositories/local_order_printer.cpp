/*
 * Writes an order as one "column = value" line per column of toMap(), showing NULL so it differs
 * from empty text.
 */
#include "pos/repositories/local_order_printer.h"

#include <string>

void PrintTo(const LocalOrderModel& order, std::ostream* out)
{
    const SqlRow row = order.toMap();
    for (auto it = row.begin(); it != row.end(); ++it) {
        *out << "\n  " << it.key().toStdString() << " = "
             << (it.value().isNull() ? std::string("NULL") : it.value().toString().toStdString());
    }
}
