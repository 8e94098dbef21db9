#include "e2e/till_moves.h"

#include "e2e/day.h"
#include "e2e/seed_menu.h"

namespace e2e {

namespace {

const char* const cashierAvatar = "staffAvatar_7"; // Bilal Ahmed
const char* const cashierPin = "1234";

} // namespace

void signInTheCashier(Day& day)
{
    typeStaffPin(day, QString::fromLatin1(cashierPin));
}

void typeStaffPin(Day& day, const QString& pin)
{
    day.waitFor(QStringLiteral("pinPadScreen"));
    day.tap(QString::fromLatin1(cashierAvatar));
    day.typeKeys(QStringLiteral("pinPadScreen"), pin);
}

QString signedRupees(double amount)
{
    return amount < 0 ? QStringLiteral("-") + seed::rupees(-amount) : seed::rupees(amount);
}

} // namespace e2e
