#pragma once

#include "core/theme/app_theme.h"
#include "ui/navigator.h"

#include <QSize>

#include <functional>
#include <memory>

// The size of a counter screen, as every screen page is drawn.
inline constexpr QSize sheetScreenSize(1024, 768);

// A navigator the size of a counter screen with a register stand-in behind
// what `open` puts on it, in the theme's colours, so that a barrier's dimming
// can be judged.
std::unique_ptr<Navigator> screenWith(const AppTheme& theme, const std::function<void(Navigator&)>& open);
