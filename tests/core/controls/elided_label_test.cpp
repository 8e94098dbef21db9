/*
 * Checks how a label wraps within a line limit and cuts what does not fit. Each case builds its
 * own column at a fixed width, then compares the lines the label reports with the expected count,
 * the ellipsis, the measured text width and the label's height.
 */
#include "core/controls/elided_label.h"

#include "core/controls/controls_fixture.h"
#include "core/theme/app_typography.h"

#include "support/qstring_printer.h"

#include <QVBoxLayout>

namespace {

const QString longText =
    QStringLiteral("Authorize Rs. 2999.00 discount (Rs. 2999 exceeds cashier threshold of Rs. 500)");

} // namespace

class ElidedLabelTest : public test::ControlsFixture {
protected:
    // A label of `maxLines` lines in a column `width` wide, as a dialog holds it.
    ElidedLabel* inColumn(const QString& text, int maxLines, int width)
    {
        auto* column = new QWidget(&_window);
        auto* layout = new QVBoxLayout(column);
        // Without margins the label gets the column's full width, so the widths in the cases are
        // the label's own.
        layout->setContentsMargins(0, 0, 0, 0);
        auto* label =
            new ElidedLabel(text, AppTypography::bodyMedium(), &KestroColorsExtension::textSecondary, maxLines, column);
        layout->addWidget(label);
        // As high as it asks to be in that width, as a dialog is laid out.
        column->resize(width, column->heightForWidth(width));
        column->show();
        return label;
    }
};

TEST_F(ElidedLabelTest, WrapsToItsLinesAndEndsTheLastInAnEllipsisWithoutWideningItsColumn)
{
    const struct {
        const char* name;
        QString text;
        int maxLines;
        int width;
        qsizetype lines;
        bool isCut;
    } cases[] = {
        {"short on one line", QStringLiteral("Void Order #1042"), 2, 348, 1, false},
        {"long on one line", longText, 1, 348, 1, true},
        {"long on two wide lines", longText, 2, 348, 2, false},
        {"long on two narrow lines", longText, 2, 160, 2, true},
        {"long on three narrow lines", longText, 3, 160, 3, true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ElidedLabel* label = inColumn(testCase.text, testCase.maxLines, testCase.width);
        // A layout does not shrink below its minimum size hint, so a larger hint here would let a
        // long text push the column wider.
        EXPECT_LE(label->parentWidget()->minimumSizeHint().width(), testCase.width);
        const QStringList lines = label->visibleLines();
        // This has to be an ASSERT: last() below must not run on an empty list.
        ASSERT_EQ(lines.size(), testCase.lines) << lines.join(u'|').toStdString();
        EXPECT_EQ(lines.last().endsWith(u'…'), testCase.isCut) << lines.join(u'|').toStdString();
        if (!testCase.isCut) {
            // Wrapping drops the space at each break, so joining the lines with one space gives
            // back an uncut text.
            EXPECT_EQ(lines.join(u' '), testCase.text);
        }
        for (const QString& line : lines) {
            EXPECT_LE(label->fontMetrics().horizontalAdvance(line), testCase.width) << line.toStdString();
        }
        // A text that needs fewer lines than allowed takes only their height: the short case has a
        // limit of 2 but is one line high.
        EXPECT_EQ(label->height(), lines.size() * label->fontMetrics().lineSpacing());
    }
}
