/*
 * Maps each badge variant to its fixed text.
 */
#include "core/theme/kestro_badge_variant.h"

QString toString(KestroBadgeVariant variant)
{
    // Without a default, a compiler can warn about a new variant that has no case; only values
    // outside the enumerators reach the end.
    switch (variant) {
    case KestroBadgeVariant::success:
        return QStringLiteral("KestroBadgeVariant.success");
    case KestroBadgeVariant::warning:
        return QStringLiteral("KestroBadgeVariant.warning");
    case KestroBadgeVariant::danger:
        return QStringLiteral("KestroBadgeVariant.danger");
    case KestroBadgeVariant::neutral:
        return QStringLiteral("KestroBadgeVariant.neutral");
    case KestroBadgeVariant::primary:
        return QStringLiteral("KestroBadgeVariant.primary");
    }
    return {};
}
