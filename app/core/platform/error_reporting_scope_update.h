#pragma once

#include "core/utils/json.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// One change of the error-reporting scope, applied at once: tags set (in this
// order), tags removed, and the reporting user set or removed.
struct ErrorReportingScopeUpdate {
    QList<QPair<QString, QString>> setTags;
    QStringList removedTags;
    std::optional<Json> user;   // a map with the user's id, name and extra data
    bool isUserRemoved = false; // ignored while `user` holds a value

    Json toJson() const;
};
