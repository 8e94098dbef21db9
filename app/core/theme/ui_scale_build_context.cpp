#include "core/theme/ui_scale_build_context.h"

#include <QVariant>
#include <QWidget>

static constexpr char textScaleProperty[] = "kestroTextScale";

double UiScaleBuildContext::textScale(const QWidget* context)
{
    for (const QWidget* widget = context; widget != nullptr; widget = widget->parentWidget()) {
        const QVariant value = widget->property(textScaleProperty);
        if (value.isValid()) {
            return value.toDouble();
        }
    }
    return 1.0;
}

void UiScaleBuildContext::install(QWidget& root, UiScale scale)
{
    root.setProperty(textScaleProperty, scale.factor());
}
