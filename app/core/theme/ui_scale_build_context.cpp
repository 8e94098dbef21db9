#include "core/theme/ui_scale_build_context.h"

#include "core/theme/theme_property.h"

#include <QVariant>
#include <QWidget>

static constexpr char textScaleProperty[] = "kestroTextScale";

double UiScaleBuildContext::textScale(const QWidget* context)
{
    // No scale is set on the application, so none in force on the tree means 1.0.
    const QVariant value = ThemeProperty::inForce(context, textScaleProperty);
    return value.isValid() ? value.toDouble() : 1.0;
}

void UiScaleBuildContext::install(QWidget& root, UiScale scale)
{
    root.setProperty(textScaleProperty, scale.factor());
}
