#pragma once

#include "core/theme/app_theme.h"

#include <optional>

class QWidget;

// The colour scheme in force at a widget (what stock controls and notices take
// their "on" colours from): that of the theme applied to the nearest ancestor
// (or the widget itself) that carries one, else that of the theme applied to
// the whole application.
namespace ColorSchemeBuildContext {

// The scheme in force at context, or the light theme's when neither a widget
// nor the application carries one.
AppTheme::ColorScheme colorScheme(const QWidget* context);

void install(QWidget& root, const AppTheme::ColorScheme& scheme);

// Makes scheme the one in force wherever no widget carries one; absent takes
// the application's away, so the light theme's is in force there.
void installForApplication(const std::optional<AppTheme::ColorScheme>& scheme);

} // namespace ColorSchemeBuildContext
