/*
 * Maps each tone to a badge variant, a theme colour and a snack bar kind. The three mappings are
 * independent and differ in how many tones they tell apart.
 */
#include "pos/presentation/components/tone_style.h"

namespace tone_style {

KestroBadgeVariant badgeVariant(Tone tone)
{
    // Names every tone and has no default, so a compiler that checks enum switches can point out a
    // newly added one.
    switch (tone) {
    case Tone::success:
        return KestroBadgeVariant::success;
    case Tone::warning:
        return KestroBadgeVariant::warning;
    case Tone::danger:
        return KestroBadgeVariant::danger;
    case Tone::primary:
    case Tone::accent:
        return KestroBadgeVariant::primary;
    case Tone::neutral:
    case Tone::secondary:
        break;
    }
    return KestroBadgeVariant::neutral;
}

// The answer says which field of the theme to read, not a colour, so it holds for whichever theme
// object it is applied to.
KestroColorRole colorRole(Tone tone)
{
    switch (tone) {
    case Tone::success:
        return &KestroColorsExtension::success;
    case Tone::warning:
        return &KestroColorsExtension::warning;
    case Tone::danger:
        return &KestroColorsExtension::danger;
    case Tone::primary:
    case Tone::accent:
        return &KestroColorsExtension::accent;
    case Tone::neutral:
        return &KestroColorsExtension::textPrimary;
    case Tone::secondary:
        break;
    }
    return &KestroColorsExtension::textSecondary;
}

SnackBarKind snackBarKind(Tone tone)
{
    switch (tone) {
    case Tone::success:
        return SnackBarKind::success;
    case Tone::danger:
        return SnackBarKind::danger;
    // Warning lands here too, unlike in the two mappings above.
    default:
        return SnackBarKind::neutral;
    }
}

} // namespace tone_style
