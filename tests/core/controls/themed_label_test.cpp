#include "core/controls/themed_label.h"

#include "core/controls/controls_fixture.h"
#include "core/theme/app_typography.h"

class ThemedLabelTest : public test::ControlsFixture {
protected:
    // How many pixels of the label are drawn darker than its background.
    int inkOf(const QString& text, Qt::Alignment alignment, bool wraps = false)
    {
        ThemedLabel label(text, AppTypography::titleMedium(), &KestroColorsExtension::textPrimary, &_window);
        label.setAlignment(alignment);
        label.setWordWrap(wraps);
        label.resize(240, 40);
        label.show();
        const QImage image = label.grab().toImage();
        int ink = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                ink += image.pixelColor(x, y).lightness() < 128 ? 1 : 0;
            }
        }
        return ink;
    }
};

// The bundled font has no information sign: the emoji in the Z-report's
// status line is drawn as the icon font's filled info mark, not as a plain "i".
TEST_F(ThemedLabelTest, ASymbolTheFontLacksIsDrawnAsItsIconWhereverTheLineIsAligned)
{
    for (const bool wraps : {false, true}) {
        for (const Qt::Alignment alignment : {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight}) {
            SCOPED_TRACE(QStringLiteral("alignment %1, wraps %2").arg(alignment).arg(wraps).toStdString());
            const Qt::Alignment line = alignment | Qt::AlignVCenter;
            const int letter = inkOf(QStringLiteral("i"), line, wraps);
            EXPECT_GT(inkOf(QStringLiteral("ℹ️"), line, wraps), 3 * letter);
            EXPECT_GT(inkOf(QStringLiteral("STATUS: ℹ️ OVERAGE"), line, wraps),
                      inkOf(QStringLiteral("STATUS: i OVERAGE"), line, wraps) + 2 * letter);
        }
    }
}
