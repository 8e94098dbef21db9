/*
 * Checks a badge's size, its shortened text and its colours. Each test makes one badge at its
 * preferred size and then changes the text scale, the width or the variant on that same object, so
 * the checks also cover how an existing badge adapts.
 */
#include "core/controls/kestro_badge.h"

#include "core/controls/controls_fixture.h"
#include "core/theme/kestro_colors_extension.h"

#include "support/qstring_printer.h"

class KestroBadgeTest : public test::ControlsFixture {
protected:
    KestroBadge* badge(const QString& text, KestroBadgeVariant variant = KestroBadgeVariant::neutral)
    {
        auto* created = new KestroBadge(text, variant, &_window);
        created->resize(created->sizeHint());
        created->show();
        return created;
    }
};

TEST_F(KestroBadgeTest, GrowsWithTheTextScale)
{
    KestroBadge* open = badge(QStringLiteral("OPEN TILL"));
    // A default QSize is (-1, -1), so the first scale passes with any real size and the later ones
    // must grow in both directions.
    QSize previous;
    for (const UiScale scale : UiScale::values()) {
        applyTheme(AppTheme::light(), scale);
        const QSize size = open->sizeHint();
        EXPECT_GT(size.width(), previous.width()) << scale.toString().toStdString();
        EXPECT_GT(size.height(), previous.height()) << scale.toString().toStdString();
        previous = size;
    }
}

TEST_F(KestroBadgeTest, ALongTextOnANarrowSpaceEndsInAnEllipsisOnOneLine)
{
    KestroBadge* pending = badge(QStringLiteral("Pending kitchen confirmation for table 12"));
    // At its preferred width the badge shows its whole text; this is the baseline for the
    // narrowing below.
    EXPECT_EQ(pending->visibleText(), pending->text());
    const int oneLineHeight = pending->height();

    pending->resize(90, pending->sizeHint().height());
    EXPECT_TRUE(pending->visibleText().endsWith(QStringLiteral("…"))) << pending->visibleText().toStdString();
    EXPECT_FALSE(pending->visibleText().contains(u'\n'));
    // The preferred height must not react to the narrow width, as it would if the text wrapped
    // onto a second line.
    EXPECT_EQ(pending->sizeHint().height(), oneLineHeight);
}

TEST_F(KestroBadgeTest, VariantsPaintTheirBackgrounds)
{
    const KestroColorsExtension colors = KestroColorsExtension::light();
    const struct {
        KestroBadgeVariant variant;
        QColor background;
    } cases[] = {
        {KestroBadgeVariant::success, colors.successBackground},
        {KestroBadgeVariant::warning, colors.warningBackground},
        {KestroBadgeVariant::danger, colors.dangerBackground},
        {KestroBadgeVariant::neutral, colors.surfaceSubtle},
    };
    KestroBadge* state = badge(QStringLiteral("OUT OF STOCK"));
    for (const auto& testCase : cases) {
        // The badge starts out neutral and neutral comes last, so that case checks the way back
        // from danger, not just the initial look.
        state->setVariant(testCase.variant);
        // Inside the left padding, clear of text and border.
        const QColor painted = pixel(state, QPoint(6, state->height() / 2));
        EXPECT_TRUE(isClose(painted, testCase.background))
            << toString(testCase.variant).toStdString() << " " << painted.name().toStdString();
    }
}
