#pragma once

#include "core/utils/json.h"

#include <QDateTime>
#include <QString>

#include <optional>

// Reading the back end's timestamps and the two time texts of the back office.
// The back end writes UTC and often leaves the zone out; the terminal shows
// local time.
class PosDateUtils {
public:
    // Never fails: what cannot be read gives the current local time.
    // A JSON null counts as absent; any other non-text value is read by its text.
    static QDateTime parseServerTimestamp(const Json& value);
    static QDateTime parseServerTimestamp(const QString& value);
    static QDateTime parseServerTimestamp(const QDateTime& value);

    // ISO-8601 text in local time: a text with a zone is that instant, one
    // without a zone is already local time. None when it cannot be read.
    static std::optional<QDateTime> parseIsoAsLocal(const QString& text);

    // "yyyy-MM-dd HH:mm" in local time, or "-" for an absent or empty text.
    static QString safeFormatReportDate(const std::optional<QString>& value);

    // "hh:mm a" in local time, e.g. "02:05 PM".
    static QString formatTime12h(const QDateTime& value);
};
