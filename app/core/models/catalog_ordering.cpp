/*
 * Compares two catalogue entries by priority, turning to the names only on a tie, and returns
 * exactly -1, 0 or 1.
 */
#include "core/models/catalog_ordering.h"

namespace CatalogOrdering {

int compare(qint64 priority, const QString& name, qint64 otherPriority, const QString& otherName)
{
    if (priority != otherPriority) {
        return priority < otherPriority ? -1 : 1;
    }
    const int byName = QString::compare(name.toLower(), otherName.toLower(), Qt::CaseSensitive);
    return byName < 0 ? -1 : (byName > 0 ? 1 : 0);
}

} // namespace CatalogOrdering
