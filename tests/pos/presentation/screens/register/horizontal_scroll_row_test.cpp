#include "pos/presentation/screens/register/horizontal_scroll_row.h"

#include "core/controls/kestro_chip.h"

#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// A row `width` wide holding one chip per label, laid out as if shown.
class RowOfChips {
public:
    RowOfChips(int width, const QStringList& labels)
    {
        for (const QString& label : labels) {
            chips.append(new KestroChip(label));
            row.addWidget(chips.last());
        }
        row.resize(width, row.sizeHint().height());
        row.setAttribute(Qt::WA_DontShowOnScreen);
        row.show();
    }

    // A mouse wheel turned over the middle of the row; negative is towards the user.
    void turnWheel(QPoint angle)
    {
        const QPointF middle = QRectF(row.viewport()->rect()).center();
        QWheelEvent wheel(middle, row.viewport()->mapToGlobal(middle), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(row.viewport(), &wheel);
    }

    int scrolledBy() const { return row.horizontalScrollBar()->value(); }

    HorizontalScrollRow row;
    QList<KestroChip*> chips;
};

} // namespace

// Chips that outrun the row are reached by turning a mouse wheel, whichever
// way it turns: the row moves sideways.
TEST(HorizontalScrollRow, AMouseWheelMovesChipsThatOutrunItSideways)
{
    RowOfChips chips(120, {QStringLiteral("Table 12"), QStringLiteral("Muhammad Abdullah"), QStringLiteral("Extra")});
    ASSERT_GT(chips.row.horizontalScrollBar()->maximum(), 0);

    chips.turnWheel(QPoint(0, -120));
    const int afterVerticalTurn = chips.scrolledBy();
    EXPECT_GT(afterVerticalTurn, 0);

    chips.turnWheel(QPoint(-120, 0));
    EXPECT_GT(chips.scrolledBy(), afterVerticalTurn);

    chips.turnWheel(QPoint(0, 480));
    EXPECT_EQ(chips.scrolledBy(), 0);
}

// While the chips fit they sit at the row's right end, each as wide as it
// asks, and nothing scrolls.
TEST(HorizontalScrollRow, ChipsThatFitSitAtItsRightEnd)
{
    RowOfChips chips(400, {QStringLiteral("Table 12"), QStringLiteral("Customer")});
    EXPECT_EQ(chips.row.horizontalScrollBar()->maximum(), 0);
    const KestroChip* last = chips.chips.last();
    EXPECT_EQ(last->mapTo(&chips.row, QPoint(last->width(), 0)).x(), chips.row.width());
    for (const KestroChip* chip : chips.chips) {
        EXPECT_EQ(chip->width(), chip->sizeHint().width()) << chip->text().toStdString();
    }
    chips.turnWheel(QPoint(0, -120));
    EXPECT_EQ(chips.scrolledBy(), 0);
}
