#pragma once

#include <QStringList>

class LocalDatabaseService;

namespace test {

// From now on every write to the outbox fails, as a full disk would: the last
// write of an action that queues work for the back end.
void refuseOutboxWrites(LocalDatabaseService& database);

// Every row of the tables a user action writes (orders, day numbers, shifts,
// customers, outbox), as text, to compare before and after the action.
QStringList actionTables(LocalDatabaseService& database);

} // namespace test
