#pragma once

#include <QColor>
#include <QMetaType>

// The fifteen colour roles every screen paints with, one set per theme.
struct KestroColorsExtension {
    QColor background;
    QColor surface;
    QColor surfaceSubtle;
    QColor border;
    QColor textPrimary;
    QColor textSecondary;
    QColor textMuted;
    QColor accent;
    QColor accentStrong;
    QColor success;
    QColor successBackground;
    QColor warning;
    QColor warningBackground;
    QColor danger;
    QColor dangerBackground;

    static KestroColorsExtension light();
    static KestroColorsExtension dark();

    // Every role moved the fraction t (0 = this, 1 = other) towards other's,
    // channel by channel; used while a change of theme animates.
    KestroColorsExtension lerp(const KestroColorsExtension& other, double t) const;
    // One colour moved the fraction t towards another, channel by channel.
    static QColor lerpColor(const QColor& from, const QColor& to, double t);

    bool operator==(const KestroColorsExtension&) const = default;
};

// One role of the palette, e.g. &KestroColorsExtension::textSecondary: what a
// control keeps to paint with the role of whichever theme is in force.
using KestroColorRole = QColor KestroColorsExtension::*;

Q_DECLARE_METATYPE(KestroColorsExtension)
