/*
 * Covers the colour palette as a value, with its light and dark roles and the blend between them,
 * and the lookup that gives a widget the palette of its nearest themed ancestor. The lookup test
 * themes a three-level widget tree step by step, so each reading depends on the themes applied
 * before it.
 */
#include "core/theme/app_theme.h"
#include "core/theme/kestro_colors_build_context.h"
#include "core/theme/kestro_colors_extension.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Gives the colour as 0xAARRGGBB, so a mismatch in alpha fails as well as one in a colour channel.
QRgb rgba(const QColor& color)
{
    return color.rgba();
}

} // namespace

TEST(KestroColorsExtension, PalettesHoldTheirRoleValues)
{
    const KestroColorsExtension light = KestroColorsExtension::light();
    const KestroColorsExtension dark = KestroColorsExtension::dark();
    EXPECT_EQ(rgba(light.background), 0xFFF8FAFCu);
    EXPECT_EQ(rgba(light.accent), 0xFFEAB308u);
    EXPECT_EQ(rgba(light.dangerBackground), 0xFFFEE2E2u);
    EXPECT_EQ(rgba(dark.background), 0xFF0F172Au);
    EXPECT_EQ(rgba(dark.surfaceSubtle), 0xFF334155u);
    EXPECT_EQ(rgba(dark.dangerBackground), 0xFF7F1D1Du);
}

TEST(KestroColorsExtension, LerpMovesEveryRoleChannelByChannel)
{
    const KestroColorsExtension light = KestroColorsExtension::light();
    const KestroColorsExtension dark = KestroColorsExtension::dark();

    // Both ends must be exact: no rounding may creep in at 0 or 1.
    EXPECT_EQ(light.lerp(dark, 0.0), light);
    EXPECT_EQ(light.lerp(dark, 1.0), dark);

    // F8→0F, FA→17, FC→2A: the midpoints 131.5, 136.5 and 147, rounded.
    const KestroColorsExtension half = light.lerp(dark, 0.5);
    EXPECT_EQ(half.background, QColor(132, 137, 147));
    // The added 1 makes the integer division round halves up: FE + 7F is 381 and gives 191, E2 +
    // 1D is 255 and gives 128.
    EXPECT_EQ(half.dangerBackground, QColor((0xFE + 0x7F + 1) / 2, (0xE2 + 0x1D + 1) / 2, (0xE2 + 0x1D + 1) / 2));
}

TEST(KestroColorsBuildContext, FindsTheNearestThemeAndDefaultsToLight)
{
    QWidget window;
    auto* panel = new QWidget(&window);
    auto* leaf = new QWidget(panel);
    EXPECT_EQ(KestroColorsBuildContext::colors(leaf), KestroColorsExtension::light());

    AppTheme::dark().apply(window);
    EXPECT_EQ(KestroColorsBuildContext::colors(leaf), KestroColorsExtension::dark());

    // A theme without the extension in force nearer to the widget gives the light palette.
    AppTheme bare = AppTheme::dark();
    // The theme stays dark in all but the missing palette, so a light result shows that the lookup
    // neither goes by brightness nor passes the panel to reach the window's dark palette.
    bare.colors.reset();
    bare.apply(*panel);
    EXPECT_EQ(KestroColorsBuildContext::colors(leaf).background, QColor::fromRgba(0xFFF8FAFC));
    EXPECT_EQ(KestroColorsBuildContext::colors(&window), KestroColorsExtension::dark());
}
