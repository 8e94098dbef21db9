#pragma once

#include "core/theme/kestro_colors_extension.h"
#include "core/theme/ui_scale.h"

#include <QColor>
#include <QFont>
#include <QMetaType>
#include <QPalette>
#include <QString>

#include <optional>

class QWidget;

// One of the register's two looks as data, and how it is put on a widget tree:
// the widget palette, one generated style sheet, the colour roles and the text
// scale for KestroColorsBuildContext and UiScaleBuildContext.
struct AppTheme {
    enum class Brightness { light, dark };

    struct ColorScheme {
        QColor primary;
        QColor onPrimary;
        QColor secondary;
        QColor onSecondary;
        QColor error;
        QColor onError;
        QColor surface;
        QColor onSurface;
        QColor background;
        QColor onBackground;
    };

    struct DividerTheme {
        QColor color;
        int space = 1;
        int thickness = 1;
    };

    struct CardTheme {
        QColor color;
        int elevation = 0;
        int radius = 12;
        int borderWidth = 1;
        QColor borderColor;
    };

    Brightness brightness = Brightness::light;
    QString fontFamily;
    QColor scaffoldBackground;
    ColorScheme colorScheme;
    // Absent: screens fall back to the light palette.
    std::optional<KestroColorsExtension> colors;
    DividerTheme divider;
    CardTheme card;

    // Built afresh on every call.
    static AppTheme light();
    static AppTheme dark();

    QPalette palette() const;
    QString styleSheet() const;
    // The family at the body size (14, times the scale's factor).
    QFont font(UiScale scale = UiScale::normal) const;

    // Puts the theme on the whole application, once at start-up: the style, the
    // palette, the bundled font and the style sheet, so that every window,
    // popup and stock widget takes it, the colour roles and the colour scheme
    // wherever no widget carries a theme of its own, and scrolling by touch in
    // every scroll area.
    // Applying again restyles every widget.
    void applyToApplication() const;

    // Puts the theme on root and everything inside it, over the application's:
    // a screen with a fixed look of its own, or a test's window. Applying again
    // (with another scale, say) restyles the whole tree.
    void apply(QWidget& root, UiScale scale = UiScale::normal) const;
};

Q_DECLARE_METATYPE(AppTheme::ColorScheme)
