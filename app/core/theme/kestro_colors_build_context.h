#pragma once

#include "core/theme/kestro_colors_extension.h"

#include <optional>

class QWidget;

// The colour roles in force at a widget: those of the theme applied to the
// nearest ancestor (or the widget itself) that carries one, else those of the
// theme applied to the whole application.
namespace KestroColorsBuildContext {

// The palette of the theme in force at context, or the light palette when
// neither a widget nor the application carries one.
KestroColorsExtension colors(const QWidget* context);

// Makes colors the palette in force for root and everything inside it; absent
// (a theme without the roles) puts the light palette in force there.
void install(QWidget& root, const std::optional<KestroColorsExtension>& colors);

// Makes colors the palette in force wherever no widget carries one; absent
// takes the application's palette away, so the light palette is in force there.
void installForApplication(const std::optional<KestroColorsExtension>& colors);

} // namespace KestroColorsBuildContext
