#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace test {

// The local database's tables as the register has shipped them, each column
// and index tagged with the schema version that introduced it. Old files are
// built from this, and a fresh file is compared with its text.
struct ColumnSpec {
    int since;
    const char* definition;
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

QString columnName(const ColumnSpec& column);

} // namespace test
