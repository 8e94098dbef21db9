/*
 * Takes a till from tenant sign-in to an open shift, acting on the screens through Day. Each step
 * waits for its screen before touching it, so the order of sign-in, PIN and float is fixed. The
 * float also goes into Day's ledger, and the last checks compare the back end's shift with it.
 */
#include "e2e/day.h"
#include "e2e/stages.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

namespace e2e {

namespace {

constexpr double openingFloat = 5000;

} // namespace

void pairAndOpenTheTill(Day& day)
{
    day.waitFor(QStringLiteral("tenantSignInScreen"));
    day.type(QStringLiteral("subdomainField"), QStringLiteral("karahicorner"));
    day.type(QStringLiteral("loginField"), QStringLiteral("owner@karahicorner.test"));
    day.type(QStringLiteral("passwordField"), QStringLiteral("devpass123"));
    day.tap(QStringLiteral("pairRegisterButton"));

    day.waitFor(QStringLiteral("pinPadScreen"));
    day.tap(QStringLiteral("staffAvatar_7")); // Bilal Ahmed, the seed's cashier
    day.typeKeys(QStringLiteral("pinPadScreen"), QStringLiteral("1234"));

    day.waitFor(QStringLiteral("shiftGateScreen"));
    // QString::number keeps six significant digits: 5000 is typed as "5000", but 1000000 would be
    // typed as "1e+06".
    day.type(QStringLiteral("openingFloatField"), QString::number(openingFloat));
    day.tap(QStringLiteral("openShiftButton"));
    day.ledger().openShift(openingFloat);

    day.waitFor(QStringLiteral("registerScreen"));
    day.waitFor(QStringLiteral("catalogTiles"));
    EXPECT_TRUE(day.textOf(QStringLiteral("registerStaffBadge")).contains(QStringLiteral("Bilal")))
        << day.textOf(QStringLiteral("registerStaffBadge")).toStdString();
    const Json current = day.backendGet(QStringLiteral("/shifts/current"));
    // Without an active shift this returns early, before at("shift") can throw on a missing key.
    ASSERT_EQ(current.value("has_active_shift", false), true) << current.dump();
    EXPECT_EQ(current.at("shift").value("opening_float", 0.0), openingFloat) << current.dump();
}

} // namespace e2e
