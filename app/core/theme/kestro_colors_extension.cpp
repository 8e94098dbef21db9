/*
 * Holds the light and dark values of the colour roles and blends two palettes. lerp walks
 * allRoles, a table of member pointers, and hands each pair of colours to lerpColor, which blends
 * red, green, blue and alpha separately through lerpChannel. A role absent from that table would
 * stay an invalid QColor in the blended palette.
 */
#include "core/theme/kestro_colors_extension.h"

#include <QtMath>

#include <array>

namespace {

using Role = QColor KestroColorsExtension::*;

// Every role once, so that whole-palette operations cannot miss one.
constexpr std::array<Role, 15> allRoles{
    &KestroColorsExtension::background,        &KestroColorsExtension::surface,
    &KestroColorsExtension::surfaceSubtle,     &KestroColorsExtension::border,
    &KestroColorsExtension::textPrimary,       &KestroColorsExtension::textSecondary,
    &KestroColorsExtension::textMuted,         &KestroColorsExtension::accent,
    &KestroColorsExtension::accentStrong,      &KestroColorsExtension::success,
    &KestroColorsExtension::successBackground, &KestroColorsExtension::warning,
    &KestroColorsExtension::warningBackground, &KestroColorsExtension::danger,
    &KestroColorsExtension::dangerBackground,
};

int lerpChannel(int from, int to, double t)
{
    // Red of the light background towards the dark one at t = 0.5: 248 + (15 - 248) * 0.5 = 131.5,
    // rounded to 132. The bound matters when t lies outside 0 to 1: at 1.2 the sum is -31.6, held
    // at 0.
    return qBound(0, qRound(from + (to - from) * t), 255);
}

QColor argb(QRgb value)
{
    // fromRgba takes the top byte as alpha, which QColor's own QRgb constructor ignores.
    return QColor::fromRgba(value);
}

} // namespace

KestroColorsExtension KestroColorsExtension::light()
{
    // Designated initialisers must follow the order in which the struct declares the roles; one
    // left out would be an invalid colour.
    return {
        .background = argb(0xFFF8FAFC),
        .surface = argb(0xFFFFFFFF),
        .surfaceSubtle = argb(0xFFF1F5F9),
        .border = argb(0xFFE2E8F0),
        .textPrimary = argb(0xFF0F172A),
        .textSecondary = argb(0xFF475569),
        .textMuted = argb(0xFF94A3B8),
        .accent = argb(0xFFEAB308),
        .accentStrong = argb(0xFFB45309),
        .success = argb(0xFF15803D),
        .successBackground = argb(0xFFF0FDF4),
        .warning = argb(0xFFD97706),
        .warningBackground = argb(0xFFFEF3C7),
        .danger = argb(0xFFB91C1C),
        .dangerBackground = argb(0xFFFEE2E2),
    };
}

KestroColorsExtension KestroColorsExtension::dark()
{
    // surfaceSubtle and border share one value here, as do accent and warning; in the light set
    // they differ.
    return {
        .background = argb(0xFF0F172A),
        .surface = argb(0xFF1E293B),
        .surfaceSubtle = argb(0xFF334155),
        .border = argb(0xFF334155),
        .textPrimary = argb(0xFFF8FAFC),
        .textSecondary = argb(0xFF94A3B8),
        .textMuted = argb(0xFF64748B),
        .accent = argb(0xFFF59E0B),
        .accentStrong = argb(0xFFD97706),
        .success = argb(0xFF10B981),
        .successBackground = argb(0xFF064E3B),
        .warning = argb(0xFFF59E0B),
        .warningBackground = argb(0xFF78350F),
        .danger = argb(0xFFEF4444),
        .dangerBackground = argb(0xFF7F1D1D),
    };
}

QColor KestroColorsExtension::lerpColor(const QColor& from, const QColor& to, double t)
{
    return QColor(lerpChannel(from.red(), to.red(), t), lerpChannel(from.green(), to.green(), t),
                  lerpChannel(from.blue(), to.blue(), t), lerpChannel(from.alpha(), to.alpha(), t));
}

KestroColorsExtension KestroColorsExtension::lerp(const KestroColorsExtension& other, double t) const
{
    KestroColorsExtension result;
    for (const Role role : allRoles) {
        result.*role = lerpColor(this->*role, other.*role, t);
    }
    return result;
}
