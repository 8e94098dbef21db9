#pragma once

#include "core/utils/currency_formatter.h"
#include "support/pinned_time_zone.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace test {

// Documents print local times and money: the zone is pinned at UTC+5 and the
// currency symbol at the settings' default.
class PrintFixture : public ::testing::Test {
protected:
    PrintFixture() { CurrencyFormatter::configure(QStringLiteral("Rs. ")); }

    // A local time in March 2024.
    static QDateTime march(int day, int hour, int minute, int second = 0)
    {
        return QDateTime(QDate(2024, 3, day), QTime(hour, minute, second), Qt::LocalTime);
    }

private:
    PinnedTimeZone _zone{"<+05>-5"};
};

} // namespace test
