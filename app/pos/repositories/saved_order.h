#pragma once

#include "core/storage/db.h"

#include <QString>

#include <optional>

// What one LocalOrderRepository::saveOrder wrote and what it replaced, so that
// a sale the back end refuses can be taken back (undoSaveOrder).
struct SavedOrder {
    QString clientUuid;
    std::optional<SqlRow> previousOrder;     // the row replaced; none when the save created it
    std::optional<QString> outboxClientUuid; // set when an outbox row was written
    qint64 outboxRowId = 0;                  // that row's id
    std::optional<SqlRow> previousOutboxRow; // the row of the same key it replaced, any action type
};
