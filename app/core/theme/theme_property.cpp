/*
 * Looks a named property up from a widget through its parents to the application; the first valid
 * value wins.
 */
#include "core/theme/theme_property.h"

#include <QCoreApplication>
#include <QWidget>

QVariant ThemeProperty::inForce(const QWidget* context, const char* name)
{
    // A null context skips the loop and gets the application's value. parentWidget() also leads
    // out of a dialog to its parent's tree.
    for (const QWidget* widget = context; widget != nullptr; widget = widget->parentWidget()) {
        QVariant value = widget->property(name);
        if (value.isValid()) {
            return value;
        }
    }
    const QCoreApplication* application = QCoreApplication::instance();
    return application != nullptr ? application->property(name) : QVariant();
}

void ThemeProperty::setForApplication(const char* name, const QVariant& value)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        return;
    }
    application->setProperty(name, value);
}
