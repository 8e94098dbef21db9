#pragma once

// The colour role of a badge, banner or icon as a controller names it; the
// widgets turn it into the theme's colours and badge variants.
enum class Tone { neutral, primary, accent, success, warning, danger, secondary };
