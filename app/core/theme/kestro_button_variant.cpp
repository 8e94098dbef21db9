/*
 * Gives each button variant its text form through a switch over the enumerators.
 */
#include "core/theme/kestro_button_variant.h"

QString toString(KestroButtonVariant variant)
{
    switch (variant) {
    case KestroButtonVariant::primary:
        return QStringLiteral("KestroButtonVariant.primary");
    case KestroButtonVariant::success:
        return QStringLiteral("KestroButtonVariant.success");
    case KestroButtonVariant::warning:
        return QStringLiteral("KestroButtonVariant.warning");
    case KestroButtonVariant::danger:
        return QStringLiteral("KestroButtonVariant.danger");
    case KestroButtonVariant::outline:
        return QStringLiteral("KestroButtonVariant.outline");
    }
    // Reached only by a value outside the listed cases, which gets a null string; a new variant
    // needs its own case.
    return {};
}
