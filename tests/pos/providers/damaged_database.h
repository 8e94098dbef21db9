#pragma once

#include <QString>

class LocalDatabaseService;

namespace test {

// Opens the file and waits for its check, so that closing leaves every page
// written back into the file itself.
void openAndCheck(LocalDatabaseService& database);

// Fills a catalogue of a few hundred items through `database`, closes it and
// breaks that table's top page in the file at `path`: the file keeps its full
// length and SQLite's quick check reports it damaged.
void breakTheCatalogue(LocalDatabaseService& database, const QString& path);

} // namespace test
