#pragma once

#include "core/utils/json.h"

#include <QHash>
#include <QString>

#include <optional>

// An order's lines as read while its batch was on its way to the back end
// (LocalOrderRepository::readStoredLines): the stored text and the lines it
// holds, by the order's client key; once the back end has answered, the same
// lines with its line ids, as text (none when they could not take them).
struct StoredLinesRead {
    QString text;
    Json lines;
    std::optional<QString> withServerIds;
};
using StoredLinesByKey = QHash<QString, StoredLinesRead>;
