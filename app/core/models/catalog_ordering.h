#pragma once

#include <QString>

// The catalogue's one ordering, for categories and items alike: lower priority
// first, then the lower-cased names by UTF-16 code units (a prefix first).
// Equal priorities and equal lower-cased names compare equal.
namespace CatalogOrdering {

int compare(qint64 priority, const QString& name, qint64 otherPriority, const QString& otherName);

} // namespace CatalogOrdering
