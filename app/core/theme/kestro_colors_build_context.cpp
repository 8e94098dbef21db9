#include "core/theme/kestro_colors_build_context.h"

#include <QCoreApplication>
#include <QVariant>
#include <QWidget>

static constexpr char colorsProperty[] = "kestroColors";

KestroColorsExtension KestroColorsBuildContext::colors(const QWidget* context)
{
    for (const QWidget* widget = context; widget != nullptr; widget = widget->parentWidget()) {
        const QVariant value = widget->property(colorsProperty);
        if (value.canConvert<KestroColorsExtension>()) {
            return value.value<KestroColorsExtension>();
        }
    }
    if (const QCoreApplication* application = QCoreApplication::instance()) {
        const QVariant value = application->property(colorsProperty);
        if (value.canConvert<KestroColorsExtension>()) {
            return value.value<KestroColorsExtension>();
        }
    }
    return KestroColorsExtension::light();
}

void KestroColorsBuildContext::install(QWidget& root, const std::optional<KestroColorsExtension>& colors)
{
    // A theme without the roles still hides the roles of themes further out.
    root.setProperty(colorsProperty, QVariant::fromValue(colors.value_or(KestroColorsExtension::light())));
}

void KestroColorsBuildContext::installForApplication(const std::optional<KestroColorsExtension>& colors)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        return;
    }
    application->setProperty(colorsProperty, colors ? QVariant::fromValue(*colors) : QVariant());
}
