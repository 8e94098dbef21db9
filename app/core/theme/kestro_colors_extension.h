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

    bool operator==(const KestroColorsExtension&) const = default;
};

Q_DECLARE_METATYPE(KestroColorsExtension)
