#include "core/controls/kestro_segmented_choice.h"

#include "core/controls/controls_fixture.h"

#include <QAbstractButton>

class KestroSegmentedChoiceTest : public test::ControlsFixture {
protected:
    KestroSegmentedChoice* paper()
    {
        auto* created = new KestroSegmentedChoice({{QStringLiteral("80mm"), QString(), QStringLiteral("paper80")},
                                                   {QStringLiteral("58mm"), QString(), QStringLiteral("paper58")}},
                                                  &_window);
        created->resize(240, created->sizeHint().height());
        created->show();
        return created;
    }
};

TEST_F(KestroSegmentedChoiceTest, OnlyATapOnAnotherSegmentIsAChoice)
{
    KestroSegmentedChoice* choice = paper();
    choice->setSelected(0);
    QList<int> chosen;
    QObject::connect(choice, &KestroSegmentedChoice::chosen, choice, [&chosen](int index) { chosen.append(index); });

    tap(choice->segment(0));
    EXPECT_TRUE(chosen.isEmpty());

    tap(choice->segment(1));
    EXPECT_EQ(chosen, QList<int>{1});
    // The owner moves the selection; a tap alone does not.
    EXPECT_EQ(choice->selected(), 0);
    choice->setSelected(1);
    EXPECT_TRUE(choice->segment(1)->isChecked());
    EXPECT_FALSE(choice->segment(0)->isChecked());
    EXPECT_EQ(choice->segment(1)->objectName(), QStringLiteral("paper58"));
}
