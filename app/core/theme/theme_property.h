#pragma once

#include <QVariant>

class QWidget;

// Where a theme leaves what it puts on a widget tree (its colour roles, its
// colour scheme, its text scale): a property of the tree's root, else of the
// application.
namespace ThemeProperty {

// The value named `name` in force at context: that of the nearest ancestor
// (or context itself) carrying it, else the application's; invalid when
// neither carries it.
QVariant inForce(const QWidget* context, const char* name);

// Puts value under name on the application, where inForce finds it when no
// widget carries one; an invalid value takes the application's away.
void setForApplication(const char* name, const QVariant& value);

} // namespace ThemeProperty
