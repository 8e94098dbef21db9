#pragma once

#include <QString>
#include <QStringList>

// Any number of texts as one bound value: a JSON array that a statement reads
// with `IN (SELECT value FROM json_each(?))`. One statement text then serves
// every count, so it is prepared once and kept, where a list of "?" would be
// a new statement for each length.
QString sqlTextList(const QStringList& texts);
