/*
 * Carries a theme's colour scheme as a QVariant property on a root widget or the application, and
 * reads it back through ThemeProperty, which walks up from the widget asked about.
 */
#include "core/theme/color_scheme_build_context.h"

#include "core/theme/theme_property.h"

#include <QVariant>
#include <QWidget>

static constexpr char schemeProperty[] = "kestroColorScheme";

AppTheme::ColorScheme ColorSchemeBuildContext::colorScheme(const QWidget* context)
{
    const QVariant value = ThemeProperty::inForce(context, schemeProperty);
    // When nothing carries a scheme the variant is invalid and cannot convert, which selects the
    // light branch.
    return value.canConvert<AppTheme::ColorScheme>() ? value.value<AppTheme::ColorScheme>()
                                                     : AppTheme::light().colorScheme;
}

void ColorSchemeBuildContext::install(QWidget& root, const AppTheme::ColorScheme& scheme)
{
    root.setProperty(schemeProperty, QVariant::fromValue(scheme));
}

void ColorSchemeBuildContext::installForApplication(const std::optional<AppTheme::ColorScheme>& scheme)
{
    ThemeProperty::setForApplication(schemeProperty, scheme ? QVariant::fromValue(*scheme) : QVariant());
}
