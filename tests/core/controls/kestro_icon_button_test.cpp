/*
 * Checks an icon button's touch size, its spoken name and tooltip, its busy state and its icon's
 * colour in the dark theme.
 */
#include "core/controls/kestro_icon_button.h"

#include "core/controls/controls_fixture.h"

#include "support/qstring_printer.h"

class KestroIconButtonTest : public test::ControlsFixture { };

TEST_F(KestroIconButtonTest, IsNamedForTheFingerAndTheReaderAndDropsTapsWhileBusy)
{
    auto* refresh = new KestroIconButton(QStringLiteral("refresh"), QStringLiteral("Refresh Orders"), &_window);
    refresh->show();
    EXPECT_GE(refresh->width(), 44);
    EXPECT_GE(refresh->height(), 44);
    EXPECT_EQ(refresh->accessibleName(), QStringLiteral("Refresh Orders"));
    EXPECT_EQ(refresh->toolTip(), QStringLiteral("Refresh Orders"));
    int clicks = 0;
    QObject::connect(refresh, &QAbstractButton::clicked, refresh, [&clicks] { ++clicks; });

    // Taps during the busy time are dropped, not kept for later: the count is still 1 after the
    // next accepted tap.
    refresh->setBusy(true);
    tap(refresh);
    EXPECT_EQ(clicks, 0);

    refresh->setBusy(false);
    tap(refresh);
    EXPECT_EQ(clicks, 1);
}

TEST_F(KestroIconButtonTest, ItsIconTakesTheThemesColourInTheDarkTheme)
{
    // The icon is white-ish on navy, never the black of an unthemed icon.
    applyTheme(AppTheme::dark());
    auto* back = new KestroIconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), &_window);
    back->setColorRole(&KestroColorsExtension::textPrimary);
    // A glyph of 40 in a button of 44 nearly fills the face, which gives the scan plenty of icon
    // pixels.
    back->setGlyphSize(40);
    back->setFixedSize(44, 44);
    back->show();
    const QImage face = back->grab().toImage();
    int brightest = 0;
    for (int y = 0; y < face.height(); ++y) {
        for (int x = 0; x < face.width(); ++x) {
            // Lightness runs from 0 to 255. The dark background cannot reach 200, so only a light
            // icon can lift the maximum above it.
            brightest = std::max(brightest, face.pixelColor(x, y).lightness());
        }
    }
    EXPECT_GT(brightest, 200);
}
