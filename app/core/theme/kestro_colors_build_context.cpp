/*
 * Stores a theme's colour roles as a property on a root widget or the application, and finds the
 * set nearest to a widget through ThemeProperty.
 */
#include "core/theme/kestro_colors_build_context.h"

#include "core/theme/theme_property.h"

#include <QVariant>
#include <QWidget>

static constexpr char colorsProperty[] = "kestroColors";

KestroColorsExtension KestroColorsBuildContext::colors(const QWidget* context)
{
    const QVariant value = ThemeProperty::inForce(context, colorsProperty);
    return value.canConvert<KestroColorsExtension>() ? value.value<KestroColorsExtension>()
                                                     : KestroColorsExtension::light();
}

void KestroColorsBuildContext::install(QWidget& root, const std::optional<KestroColorsExtension>& colors)
{
    // A theme without the roles still hides the roles of themes further out.
    root.setProperty(colorsProperty, QVariant::fromValue(colors.value_or(KestroColorsExtension::light())));
}

void KestroColorsBuildContext::installForApplication(const std::optional<KestroColorsExtension>& colors)
{
    // Unlike install, absent colours become an invalid variant here, which removes the property
    // instead of storing the light palette in it.
    ThemeProperty::setForApplication(colorsProperty, colors ? QVariant::fromValue(*colors) : QVariant());
}
