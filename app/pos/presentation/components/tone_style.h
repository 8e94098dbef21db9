#pragma once

#include "core/theme/kestro_badge_variant.h"
#include "core/theme/kestro_colors_extension.h"
#include "pos/presentation/components/tone.h"
#include "ui/snack_bar.h"

// How a controller's colour role looks on screen.
namespace tone_style {

KestroBadgeVariant badgeVariant(Tone tone);
KestroColorRole colorRole(Tone tone);
SnackBarKind snackBarKind(Tone tone);

} // namespace tone_style
