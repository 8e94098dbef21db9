#pragma once

#include "core/utils/json.h"

#include <QHash>
#include <QString>

// An order's lines as read while its batch was on its way to the back end
// (LocalOrderRepository::readStoredLines): the stored text and the lines it
// holds, by the order's client key.
struct StoredLinesRead {
    QString text;
    Json lines;
};
using StoredLinesByKey = QHash<QString, StoredLinesRead>;
