/*
 * Parses ISO-8601 timestamps and formats them in local time. parseIso does the reading for both
 * public routes, which differ in how they treat a text without a zone: parseServerTimestamp takes
 * a time without one as UTC and falls back to the current time, while parseIsoAsLocal takes it as
 * local and reports failure. The formatting methods convert to local time and use one fixed
 * locale.
 */
#include "core/utils/pos_date_utils.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

// A fixed locale keeps the digits and the AM/PM marks the same whatever the system's language.
const QLocale& dateLocale()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

// ISO-8601 as the back end writes it: extended or basic date, optional time
// after "T" or a blank, an optional fraction, and a zone only after a time.
const QRegularExpression& isoPattern()
{
    // parseIso relies on the group numbers: 1 to 3 date, 4 to 6 time, 7 fraction, 8 whole zone, 9
    // sign, 10 and 11 offset hours and minutes. Adding a capturing group shifts them.
    static const QRegularExpression pattern(QStringLiteral(R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d))"
                                                           R"((?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
                                                           R"(( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    return pattern;
}

// A group that took no part captures an empty text, which reads as 0, so "2024-05-01 14" means
// 14:00:00.
int capturedInt(const QRegularExpressionMatch& match, int group)
{
    return match.captured(group).toInt();
}

// A text without zone designator is local time; an invalid date or time fails.
std::optional<QDateTime> parseIso(const QString& text)
{
    const QRegularExpressionMatch match = isoPattern().match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const QDate date(capturedInt(match, 1), capturedInt(match, 2), capturedInt(match, 3));
    // Only milliseconds are kept; further fraction digits are cut off.
    const int milliseconds = match.captured(7).leftJustified(3, QLatin1Char('0'), true).toInt();
    // The fraction was padded or cut to three digits beforehand: ".5" gives 500 ms and ".1234567"
    // gives 123.
    const QTime time(capturedInt(match, 4), capturedInt(match, 5), capturedInt(match, 6), milliseconds);
    // The pattern checks digits, not ranges; 2024-02-30 or 25:00 is stopped here.
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    if (match.captured(8).isEmpty()) {
        return QDateTime(date, time, Qt::LocalTime);
    }
    // "Z" leaves group 9 empty and the offset at 0. The sign applies to hours and minutes
    // together: "-05:30" gives -(18000 + 1800) = -19800.
    int offsetSeconds = 0;
    if (!match.captured(9).isEmpty()) {
        const int sign = match.captured(9) == QLatin1String("-") ? -1 : 1;
        offsetSeconds = sign * (capturedInt(match, 10) * 3600 + capturedInt(match, 11) * 60);
    }
    return QDateTime(date, time, Qt::OffsetFromUTC, offsetSeconds);
}

// Misses a lower-case "z" and an hours-only "+05". Those still keep their zone, because
// parseZoneless fails with the added "Z" and then parses the text as it stands.
bool hasZoneDesignator(const QString& text)
{
    static const QRegularExpression offset(QStringLiteral(R"([+-]\d{2}:?\d{2}$)"));
    return text.endsWith(QLatin1Char('Z')) || offset.match(text).hasMatch();
}

// "2024-05-01 10:00" is tried as "2024-05-01T10:00Z", that is, as UTC.
std::optional<QDateTime> parseZoneless(const QString& text)
{
    QString utcText = text;
    if (!utcText.contains(QLatin1Char('T'))) {
        utcText.replace(QLatin1Char(' '), QLatin1Char('T'));
    }
    if (auto utc = parseIso(utcText + QLatin1Char('Z'))) {
        return utc;
    }
    // A date without a time does not take the "Z" and is read as local time.
    return parseIso(text);
}

} // namespace

QDateTime PosDateUtils::parseServerTimestamp(const Json& value)
{
    if (value.is_null()) {
        return QDateTime::currentDateTime();
    }
    // A number is read by its digits, so 20240501 works as a basic date.
    const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
    return parseServerTimestamp(QString::fromStdString(text));
}

QDateTime PosDateUtils::parseServerTimestamp(const QString& value)
{
    const QString text = value.trimmed();
    if (text.isEmpty()) {
        return QDateTime::currentDateTime();
    }
    const std::optional<QDateTime> parsed = hasZoneDesignator(text) ? parseIso(text) : parseZoneless(text);
    return parsed ? parsed->toLocalTime() : QDateTime::currentDateTime();
}

QDateTime PosDateUtils::parseServerTimestamp(const QDateTime& value)
{
    return value.isValid() ? value.toLocalTime() : QDateTime::currentDateTime();
}

// Goes straight to parseIso, so "2024-05-01 10:00" stays 10:00 local here, where
// parseServerTimestamp takes it as UTC. The text is not trimmed, and a leading blank makes it
// fail.
std::optional<QDateTime> PosDateUtils::parseIsoAsLocal(const QString& text)
{
    const std::optional<QDateTime> parsed = parseIso(text);
    if (!parsed) {
        return std::nullopt;
    }
    return parsed->toLocalTime();
}

QString PosDateUtils::safeFormatReportDate(const std::optional<QString>& value)
{
    // The dash stands for absent or empty text; blank or unreadable text takes
    // parseServerTimestamp's fallback and shows the current time.
    if (!value || value->isEmpty()) {
        return QStringLiteral("-");
    }
    return dateLocale().toString(parseServerTimestamp(*value), QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString PosDateUtils::formatTime12h(const QDateTime& value)
{
    return dateLocale().toString(value.toLocalTime(), QStringLiteral("hh:mm AP"));
}
