#include "pos/presentation/screens/register/horizontal_scroll_row.h"

#include "core/controls/kestro_chip.h"
#include "support/wheel.h"

#include <QCoreApplication>
#include <QLayout>
#include <QPointer>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// A row `width` wide holding one chip per label, laid out as if shown.
class RowOfChips {
public:
    RowOfChips(int width, const QStringList& labels, HorizontalScrollRow::Packing packing)
        : row(packing)
    {
        for (const QString& label : labels) {
            chips.append(new KestroChip(label));
            row.addWidget(chips.last());
        }
        row.resize(width, row.sizeHint().height());
        row.setAttribute(Qt::WA_DontShowOnScreen);
        row.show();
    }

    // A mouse wheel turned over the row; a negative angle is towards the user.
    void turnWheel(QPoint angle) { test::turnWheelOver(row.viewport(), angle); }

    int scrolledBy() const { return row.horizontalScrollBar()->value(); }

    HorizontalScrollRow row;
    QList<KestroChip*> chips;
};

} // namespace

// Chips that outrun the row are reached by turning a mouse wheel, whichever
// way it turns: the row moves sideways.
TEST(HorizontalScrollRow, AMouseWheelMovesChipsThatOutrunItSideways)
{
    RowOfChips chips(120, {QStringLiteral("Table 12"), QStringLiteral("Muhammad Abdullah"), QStringLiteral("Extra")},
                     HorizontalScrollRow::Packing::end);
    ASSERT_GT(chips.row.horizontalScrollBar()->maximum(), 0);

    chips.turnWheel(QPoint(0, -120));
    const int afterVerticalTurn = chips.scrolledBy();
    EXPECT_GT(afterVerticalTurn, 0);

    chips.turnWheel(QPoint(-120, 0));
    EXPECT_GT(chips.scrolledBy(), afterVerticalTurn);

    chips.turnWheel(QPoint(0, 480));
    EXPECT_EQ(chips.scrolledBy(), 0);
}

// While the chips fit they sit in order at the end the row packs them to,
// each as wide as it asks, and nothing scrolls.
TEST(HorizontalScrollRow, ChipsThatFitSitInOrderAtTheEndTheyArePackedTo)
{
    for (const auto packing : {HorizontalScrollRow::Packing::start, HorizontalScrollRow::Packing::end}) {
        const bool isStart = packing == HorizontalScrollRow::Packing::start;
        SCOPED_TRACE(isStart ? "packed to the start" : "packed to the end");
        RowOfChips chips(400, {QStringLiteral("Table 12"), QStringLiteral("Customer")}, packing);
        EXPECT_EQ(chips.row.horizontalScrollBar()->maximum(), 0);
        const KestroChip* first = chips.chips.first();
        const KestroChip* last = chips.chips.last();
        if (isStart) {
            EXPECT_EQ(first->mapTo(&chips.row, QPoint(0, 0)).x(), 0);
        } else {
            EXPECT_EQ(last->mapTo(&chips.row, QPoint(last->width(), 0)).x(), chips.row.width());
        }
        EXPECT_LT(first->x(), last->x());
        for (const KestroChip* chip : chips.chips) {
            EXPECT_EQ(chip->width(), chip->sizeHint().width()) << chip->text().toStdString();
        }
        chips.turnWheel(QPoint(0, -120));
        EXPECT_EQ(chips.scrolledBy(), 0);
    }
}

// Cleared, the row holds none of its controls, which go once the event loop
// is back, and takes new ones as before.
TEST(HorizontalScrollRow, ClearedItLetsItsControlsGoAndTakesNewOnes)
{
    RowOfChips chips(400, {QStringLiteral("Table 12"), QStringLiteral("Customer")},
                     HorizontalScrollRow::Packing::start);
    const QPointer<KestroChip> gone = chips.chips.first();

    chips.row.clear();
    EXPECT_FALSE(gone->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());

    auto* next = new KestroChip(QStringLiteral("Drinks"));
    chips.row.addWidget(next);
    chips.row.widget()->layout()->activate();
    EXPECT_EQ(next->mapTo(&chips.row, QPoint(0, 0)).x(), 0);
}
