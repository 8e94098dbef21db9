#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace test {

inline constexpr int currentVersion = 8;

// The local database's tables as the register has shipped them, each column
// and index tagged with the schema version that introduced it. Old files are
// built from this, and a fresh file is compared with its text.
struct ColumnSpec {
    int since;
    const char* definition;
    // Added at every open where missing, with no version of its own: files of
    // `since` were written without it and gain it when opened.
    bool isAddedAtOpen = false;
};

struct TableSpec {
    int since;
    const char* name;
    std::vector<ColumnSpec> columns;
    std::vector<ColumnSpec> indexes; // full CREATE INDEX statements
};

const std::vector<TableSpec>& schemaHistory();

// The statements of a file of `version`, as that version created it.
QStringList statementsOfVersion(int version);
// The statements of the current shape, as a file reads once opened.
QStringList statementsOfCurrentShape();

// Whether a file of `version`, as that version created it, has the column.
bool isWrittenBy(const ColumnSpec& column, int version);
QString columnName(const ColumnSpec& column);

} // namespace test
