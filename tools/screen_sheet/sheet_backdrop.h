#pragma once

#include "core/theme/app_theme.h"
#include "ui/navigator.h"

#include <QSize>

#include <functional>
#include <memory>

// A navigator of the window's size with a register stand-in behind what `open`
// puts on it, in the theme's colours, so that a barrier's dimming can be judged.
std::unique_ptr<Navigator> screenWith(const AppTheme& theme, QSize window, const std::function<void(Navigator&)>& open);
