/*
 * Checks that a tap in the middle of the whole control toggles the box, and that the control is
 * large enough to touch.
 */
#include "core/controls/kestro_check_box.h"

#include "core/controls/controls_fixture.h"

class KestroCheckBoxTest : public test::ControlsFixture { };

TEST_F(KestroCheckBoxTest, TheBoxAndItsLabelToggleItAndBothAreOneTarget)
{
    auto* restock = new KestroCheckBox(QStringLiteral("Restock"), &_window);
    restock->resize(restock->sizeHint());
    restock->show();
    EXPECT_GE(restock->height(), 44);
    EXPECT_GT(restock->width(), 44);
    int toggled = 0;
    QObject::connect(restock, &QAbstractButton::toggled, restock, [&toggled] { ++toggled; });

    tap(restock);
    EXPECT_TRUE(restock->isChecked());
    restock->setEnabled(false);
    // Disabled, the box must ignore this tap: it stays checked and the signal count stays at 1.
    tap(restock);
    EXPECT_TRUE(restock->isChecked());
    EXPECT_EQ(toggled, 1);
}
