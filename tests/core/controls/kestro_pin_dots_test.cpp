/*
 * Checks how a row of PIN dots passes from one entry to the next by reading single pixels of the
 * drawn widget. Each test settles a row through dots(), calls display() with a second entry, then
 * either steps the row's animation by hand or checks that it is not running. centreOf() repeats
 * the row's layout arithmetic, so its numbers and the widget's must change together. The
 * parameterised test covers changes to a visible row of fixed length; the others cover an
 * unchanged entry, a longer row and a hidden one.
 */
#include "core/controls/kestro_pin_dots.h"

#include "core/controls/controls_fixture.h"
#include "core/theme/kestro_colors_extension.h"

#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace {

// The arguments of one display() call. Dots fill from the left: {4, 2, false} has dots 0 and 1
// filled, 2 and 3 empty.
struct Entry {
    int count;
    int filled;
    bool isError;
};

struct DotChangeCase {
    const char* name;
    Entry before;
    Entry after;
    int dot;
    // Pixels right of the dot's centre: 0 is its fill; 7 lies on a filled
    // dot's ring and outside an empty one.
    int probe;
    // Roles are pointers to colour members, resolved against the light palette inside the test, so
    // the table holds no colour values of its own.
    KestroColorRole lookBefore;
    KestroColorRole lookAfter;
};

// GoogleTest finds this through the argument's type, so it must stay in the namespace of
// DotChangeCase. Without it a failure would print the struct's raw bytes.
void PrintTo(const DotChangeCase& change, std::ostream* out)
{
    *out << change.name;
}

class KestroPinDotsTest : public test::ControlsFixture, public ::testing::WithParamInterface<DotChangeCase> {
protected:
    KestroPinDots* dots(const Entry& entry)
    {
        auto* created = new KestroPinDots(&_window);
        created->setGeometry(0, 0, 200, 26);
        created->show();
        created->display(entry.count, entry.filled, entry.isError);
        // Ends whatever easing the first entry began, so that the next display() starts from a
        // settled look.
        finishAnimations();
        return created;
    }

    // The middle of dot `dot`, as the row of `count` dots is centred.
    static QPoint centreOf(const KestroPinDots* dots, int count, int dot)
    {
        // A dot of 18 pixels and a gap of 16. No gap follows the last dot, so 4 dots span 4 * 34 -
        // 16 = 120 pixels; in the 200-pixel row they start at 40, with centres at 49, 83, 117 and
        // 151.
        const int pitch = 18 + 16;
        const int left = (dots->width() - (count * pitch - 16)) / 2;
        return {left + dot * pitch + 9, dots->height() / 2};
    }

    static QVariantAnimation* animationOf(KestroPinDots* dots)
    {
        return dots->findChild<QVariantAnimation*>(QStringLiteral("pinDotsAnimation"));
    }
};

// Each change eases over 180 ms from the old look to the new one, through
// colours of neither.
TEST_P(KestroPinDotsTest, AChangeEasesOver180MsFromTheOldLookToTheNew)
{
    const DotChangeCase& change = GetParam();
    const KestroColorsExtension colors = KestroColorsExtension::light();
    KestroPinDots* row = dots(change.before);
    // Placed by the new count, yet valid for the old look too, because no case in the table
    // changes the count. A case that did would move the dot away from the probe.
    const QPoint probe = centreOf(row, change.after.count, change.dot) + QPoint(change.probe, 0);

    row->display(change.after.count, change.after.filled, change.after.isError);
    QVariantAnimation* animation = animationOf(row);
    ASSERT_NE(animation, nullptr);
    ASSERT_EQ(animation->state(), QAbstractAnimation::Running);
    EXPECT_EQ(animation->duration(), 180);
    // Paused before the event loop can advance it, so the first sample shows the old look. From
    // here setCurrentTime() alone moves the easing, and the samples do not depend on how long each
    // rendering takes.
    animation->pause();

    const QColor atStart = pixel(row, probe);
    animation->setCurrentTime(90);
    const QColor halfway = pixel(row, probe);
    animation->setCurrentTime(180);
    const QColor atEnd = pixel(row, probe);

    EXPECT_TRUE(isClose(atStart, colors.*change.lookBefore)) << atStart.name().toStdString();
    EXPECT_TRUE(isClose(atEnd, colors.*change.lookAfter)) << atEnd.name().toStdString();
    // The midpoint must differ from both ends: a row that jumped at the start or at the end of the
    // 180 ms would pass the two checks above but fail here.
    EXPECT_FALSE(isClose(halfway, atStart, 10)) << halfway.name().toStdString();
    EXPECT_FALSE(isClose(halfway, atEnd, 10)) << halfway.name().toStdString();
}

// The lambda's result becomes part of the test's name, so case names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Changes, KestroPinDotsTest,
                         ::testing::Values(DotChangeCase{"a_digit_fills_the_dot",
                                                         {4, 0, false},
                                                         {4, 1, false},
                                                         0,
                                                         0,
                                                         &KestroColorsExtension::surfaceSubtle,
                                                         &KestroColorsExtension::accentStrong},
                                           DotChangeCase{"a_digit_grows_the_dot",
                                                         {4, 0, false},
                                                         {4, 1, false},
                                                         0,
                                                         7,
                                                         &KestroColorsExtension::background,
                                                         &KestroColorsExtension::accentStrong},
                                           DotChangeCase{"a_deleted_digit_shrinks_the_dot",
                                                         {4, 2, false},
                                                         {4, 1, false},
                                                         1,
                                                         7,
                                                         &KestroColorsExtension::accentStrong,
                                                         &KestroColorsExtension::background},
                                           DotChangeCase{"a_refusal_turns_a_filled_dot_red",
                                                         {4, 2, false},
                                                         {4, 2, true},
                                                         0,
                                                         0,
                                                         &KestroColorsExtension::accentStrong,
                                                         &KestroColorsExtension::danger},
                                           DotChangeCase{"a_cleared_refusal_empties_the_red_dot",
                                                         {6, 3, true},
                                                         {6, 0, false},
                                                         2,
                                                         0,
                                                         &KestroColorsExtension::danger,
                                                         &KestroColorsExtension::surfaceSubtle}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// The screen renders on every change of sign-in state; an unchanged entry
// neither restarts the easing nor moves the dots.
TEST_F(KestroPinDotsTest, TheSameEntryAgainLeavesTheDotsAtRest)
{
    KestroPinDots* row = dots({4, 2, false});

    row->display(4, 2, false);

    EXPECT_NE(animationOf(row)->state(), QAbstractAnimation::Running);
    EXPECT_TRUE(isClose(pixel(row, centreOf(row, 4, 1)), KestroColorsExtension::light().accentStrong));
}

// A manager selected mid-way: the two new dots appear at once, empty.
TEST_F(KestroPinDotsTest, NewDotsAppearEmptyAtOnce)
{
    KestroPinDots* row = dots({4, 1, false});

    // Six dots span 188 pixels and start at 6, so dot 0 moves from x 49 to x 15 while dots 4 and 5
    // are added.
    row->display(6, 1, false);
    // Holds any easing at its first moment, so the pixels below show what is drawn at once and not
    // what it eases into.
    animationOf(row)->pause();

    EXPECT_TRUE(isClose(pixel(row, centreOf(row, 6, 5)), KestroColorsExtension::light().surfaceSubtle));
    EXPECT_TRUE(isClose(pixel(row, centreOf(row, 6, 0)), KestroColorsExtension::light().accentStrong));
}

// The dots are hidden while a PIN is verified: they come back in their new
// look, not easing out of the old one.
TEST_F(KestroPinDotsTest, AChangeWhileHiddenShowsAtOnce)
{
    KestroPinDots* row = dots({4, 4, false});
    row->hide();

    row->display(4, 0, false);
    row->show();

    // finishAnimations() is not called after show(), so an easing begun by either call would still
    // be running here.
    EXPECT_NE(animationOf(row)->state(), QAbstractAnimation::Running);
    EXPECT_TRUE(isClose(pixel(row, centreOf(row, 4, 0)), KestroColorsExtension::light().surfaceSubtle));
}
} // namespace
