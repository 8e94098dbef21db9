/*
 * Checks how PosDateUtils reads server times and writes them for display, with the process pinned
 * to a zone five hours ahead of UTC. In that zone a time read as UTC and the same time read as
 * local differ, so a mix-up shows as a wrong hour. Expected values are built as local times in
 * March 2024 and compared with the parsed ones.
 */
#include "core/utils/pos_date_utils.h"

#include "support/pinned_time_zone.h"
#include "support/qstring_printer.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

// The terminal sits at UTC+5, so UTC readings and local readings differ.
class PosDateUtilsTest : public ::testing::Test {
protected:
    static QDateTime local(int day, int hour, int minute, int second = 0, int millisecond = 0)
    {
        return QDateTime(QDate(2024, 3, day), QTime(hour, minute, second, millisecond), Qt::LocalTime);
    }

private:
    // POSIX zone texts count the offset westwards, so the -5 here means five hours ahead of UTC.
    test::PinnedTimeZone _zone{"<+05>-5"};
};

void expectCurrentTime(const QDateTime& before, const QDateTime& parsed, const QDateTime& after)
{
    EXPECT_EQ(parsed.timeSpec(), Qt::LocalTime);
    EXPECT_GE(parsed, before);
    EXPECT_LE(parsed, after);
}

} // namespace

TEST_F(PosDateUtilsTest, ReadsZonelessServerTimesAsUtcAndZonedOnesAsWritten)
{
    struct Case {
        const char* text;
        QDateTime expected;
    };
    // 21:30 UTC passes midnight and lands on the 6th at 02:30. 04:15 at -0330 is 07:45 UTC and so
    // 12:45 local. Of the fraction .123456 the milliseconds, 123, are kept.
    const Case cases[] = {
        {"2024-03-05 09:15:00", local(5, 14, 15)},
        {"2024-03-05T09:15:00", local(5, 14, 15)},
        {"  2024-03-05T09:15:00  ", local(5, 14, 15)},
        {"2024-03-05T21:30:00", local(6, 2, 30)},
        {"2024-03-05T09:15:00.123456", local(5, 14, 15, 0, 123)},
        {"2024-03-05T09:15:00Z", local(5, 14, 15)},
        {"2024-03-05T09:15:00+05:00", local(5, 9, 15)},
        {"2024-03-05T04:15:00-0330", local(5, 12, 45)},
        // A date alone does not take the "Z": it is local midnight.
        {"2024-03-05", local(5, 0, 0)},
    };
    for (const Case& c : cases) {
        const QDateTime parsed = PosDateUtils::parseServerTimestamp(QString::fromUtf8(c.text));
        EXPECT_EQ(parsed, c.expected) << c.text << " gave " << parsed.toString(Qt::ISODateWithMs).toStdString();
        // QDateTime compares moments in time, so a result still in UTC would pass the check above;
        // the time spec needs its own.
        EXPECT_EQ(parsed.timeSpec(), Qt::LocalTime) << c.text;
    }
}

TEST_F(PosDateUtilsTest, JsonValuesAndDateTimesComeBackInLocalTime)
{
    EXPECT_EQ(PosDateUtils::parseServerTimestamp(Json("2024-03-05 09:15:00")), local(5, 14, 15));
    const QDateTime utc(QDate(2024, 3, 5), QTime(9, 15), Qt::UTC);
    const QDateTime parsed = PosDateUtils::parseServerTimestamp(utc);
    EXPECT_EQ(parsed, local(5, 14, 15));
    EXPECT_EQ(parsed.timeSpec(), Qt::LocalTime);
}

TEST_F(PosDateUtilsTest, WhatCannotBeReadGivesTheCurrentTime)
{
    // The readings before and after the calls bound the results, so the test needs no fixed clock.
    const QDateTime before = QDateTime::currentDateTime();
    const QList<QDateTime> parsed{
        PosDateUtils::parseServerTimestamp(QStringLiteral("not a date")),
        PosDateUtils::parseServerTimestamp(QString()),
        PosDateUtils::parseServerTimestamp(QStringLiteral("   ")),
        PosDateUtils::parseServerTimestamp(QStringLiteral("2024-02-30 10:00:00")),
        PosDateUtils::parseServerTimestamp(QStringLiteral("2024-03-05T09:15:00+05:xx")),
        PosDateUtils::parseServerTimestamp(Json(nullptr)),
        PosDateUtils::parseServerTimestamp(Json(true)),
        PosDateUtils::parseServerTimestamp(Json::object()),
        PosDateUtils::parseServerTimestamp(QDateTime()),
    };
    const QDateTime after = QDateTime::currentDateTime();
    for (const QDateTime& value : parsed) {
        expectCurrentTime(before, value, after);
    }
}

TEST_F(PosDateUtilsTest, FormatsReportDatesAndTwelveHourTimesInLocalTime)
{
    // An absent or empty date is shown as a dash, not as the current time that
    // parseServerTimestamp gives for empty text.
    EXPECT_EQ(PosDateUtils::safeFormatReportDate(std::nullopt), QStringLiteral("-"));
    EXPECT_EQ(PosDateUtils::safeFormatReportDate(QString()), QStringLiteral("-"));
    EXPECT_EQ(PosDateUtils::safeFormatReportDate(QStringLiteral("2024-03-05 09:07:00")),
              QStringLiteral("2024-03-05 14:07"));

    EXPECT_EQ(PosDateUtils::formatTime12h(local(5, 14, 5)), QStringLiteral("02:05 PM"));
    // The hour after midnight is written as 12 AM, not 00.
    EXPECT_EQ(PosDateUtils::formatTime12h(local(5, 0, 5)), QStringLiteral("12:05 AM"));
    // A UTC value is converted before it is written: 07:30 becomes 12:30.
    EXPECT_EQ(PosDateUtils::formatTime12h(QDateTime(QDate(2024, 3, 5), QTime(7, 30), Qt::UTC)),
              QStringLiteral("12:30 PM"));
}
