/*
 * Compares a pattern with a path segment by segment and collects the path segments that stand
 * under wildcards; the first segment that differs ends the comparison.
 */
#include "dev_backend/route_pattern.h"

namespace route_pattern {

static bool isWildcard(const QString& segment)
{
    return segment == QLatin1String("*")
        || (segment.startsWith(QLatin1Char('{')) && segment.endsWith(QLatin1Char('}')));
}

std::optional<QStringList> match(const QString& pattern, const QString& path)
{
    // Empty parts are dropped on both sides, so "/orders//7/" splits like "orders/7".
    const QStringList patternSegments = pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QStringList pathSegments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (patternSegments.size() != pathSegments.size()) {
        return std::nullopt;
    }
    QStringList captures;
    for (qsizetype index = 0; index < patternSegments.size(); ++index) {
        if (isWildcard(patternSegments[index])) {
            captures.append(pathSegments[index]);
        } else if (patternSegments[index] != pathSegments[index]) {
            return std::nullopt;
        }
    }
    // A pattern without wildcards gives an empty list here, which still means a match.
    return captures;
}

} // namespace route_pattern
