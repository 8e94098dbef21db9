#include "core/controls/themed_label.h"

#include "core/controls/controls_fixture.h"
#include "core/theme/app_typography.h"

#include <QGlyphRun>
#include <QRawFont>
#include <QSet>
#include <QTextLayout>

namespace {

// How a line of text is drawn in a font: the families its glyphs come from,
// and how many glyphs no family had (each drawn as a box).
struct Glyphs {
    QSet<QString> families;
    int missing = 0;
};

Glyphs glyphsOf(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    Glyphs glyphs;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        glyphs.families.insert(run.rawFont().familyName());
        glyphs.missing += static_cast<int>(run.glyphIndexes().count(0));
    }
    return glyphs;
}

} // namespace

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

// A note typed in Urdu reads on the ticket as it did in the field that took
// it: every letter has a glyph, upright and in italics alike, and all the
// letters come from one family, so the letters of a word join.
TEST_F(ThemedLabelTest, TextInUrduIsDrawnWholeUprightAndInItalics)
{
    const QString note = QStringLiteral("کم مرچ، زیادہ پیاز والے بچے");
    for (const TextStyle& style : {AppTypography::bodySmall(), AppTypography::bodySmall().italic()}) {
        SCOPED_TRACE(style.isItalic ? "italic" : "upright");
        const ThemedLabel label(note, style, &KestroColorsExtension::textSecondary, &_window);
        Glyphs glyphs = glyphsOf(note, label.font());
        EXPECT_EQ(glyphs.missing, 0);
        glyphs.families.remove(AppTypography::fontFamily());
        EXPECT_EQ(glyphs.families.size(), 1)
            << QStringList(glyphs.families.begin(), glyphs.families.end()).join(QStringLiteral(", ")).toStdString();
    }
}
