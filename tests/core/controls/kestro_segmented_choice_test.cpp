/*
 * Checks a row of exclusive segments in two respects: who moves the selection, and how the tabs
 * look is coloured. A tap only emits chosen(); the owner answers with setSelected(), which checks
 * one segment and unchecks the other.
 */
#include "core/controls/kestro_segmented_choice.h"

#include "core/controls/controls_fixture.h"

#include <QAbstractButton>

class KestroSegmentedChoiceTest : public test::ControlsFixture {
protected:
    KestroSegmentedChoice* paper()
    {
        // The third string of each segment becomes its button's object name, as the first test
        // checks for "paper58".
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

TEST_F(KestroSegmentedChoiceTest, ASelectedTabStandsOverTheAccentInTheInkItIsGiven)
{
    const KestroColorsExtension colors = KestroColorsExtension::light();
    KestroSegmentedChoice* tabs = paper();
    tabs->setLook(KestroSegmentedChoice::Look::tabs);
    // Sized again because the height set in paper() came from the hint of the default look.
    tabs->resize(240, tabs->sizeHint().height());
    tabs->setSelected(0);
    QAbstractButton* selected = tabs->segment(0);
    EXPECT_TRUE(isClose(pixel(selected, QPoint(selected->width() / 2, selected->height() - 2)), colors.accent));

    // The ink is the colour of the label's darkest stems.
    const auto ink = [selected] {
        const QImage face = selected->grab().toImage();
        QColor darkest = Qt::white;
        for (int x = 0; x < face.width(); ++x) {
            const QColor colour = face.pixelColor(x, face.height() / 2);
            darkest = colour.lightness() < darkest.lightness() ? colour : darkest;
        }
        return darkest;
    };
    EXPECT_TRUE(isClose(ink(), colors.textPrimary)) << ink().name().toStdString();
    tabs->setSelectedTabInk(&KestroColorsExtension::accentStrong);
    EXPECT_TRUE(isClose(ink(), colors.accentStrong)) << ink().name().toStdString();
}
