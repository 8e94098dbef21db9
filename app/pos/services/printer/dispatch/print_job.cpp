/*
 * Gives each print order type its text form.
 */
#include "pos/services/printer/dispatch/print_job.h"

QString toString(PrintOrderType type)
{
    switch (type) {
    case PrintOrderType::receipt:
        return QStringLiteral("PrintOrderType.receipt");
    case PrintOrderType::provisionalGuestCheck:
        return QStringLiteral("PrintOrderType.provisionalGuestCheck");
    case PrintOrderType::reprintReceipt:
        return QStringLiteral("PrintOrderType.reprintReceipt");
    case PrintOrderType::kitchenDocket:
        return QStringLiteral("PrintOrderType.kitchenDocket");
    case PrintOrderType::reprintKitchen:
        return QStringLiteral("PrintOrderType.reprintKitchen");
    }
    // Reached only by a value outside the enum. With no default label, a compiler that checks enum
    // switches can report a type added without a case.
    return {};
}
