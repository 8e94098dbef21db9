#pragma once

#include "core/theme/ui_scale.h"

class QWidget;

// The text scale in force at a widget: the display scale applied to the nearest
// ancestor (or the widget itself) that carries one.
namespace UiScaleBuildContext {

// The factor of the scale in force at context; 1.0 when none was applied.
double textScale(const QWidget* context);

void install(QWidget& root, UiScale scale);

} // namespace UiScaleBuildContext
