/*
 * Checks that a stepper only reports taps through decreased() and increased(), while the owner
 * supplies the value as text and says whether decreasing is allowed.
 */
#include "core/controls/kestro_stepper.h"

#include "core/controls/controls_fixture.h"

#include "support/qstring_printer.h"

#include <QAbstractButton>
#include <QLabel>

class KestroStepperTest : public test::ControlsFixture { };

TEST_F(KestroStepperTest, ReportsItsKeysAndShowsTheOwnersValue)
{
    // The three strings become the object names of the two keys and the value label, which is how
    // the test finds them.
    auto* stepper =
        new KestroStepper({QStringLiteral("less"), QStringLiteral("count"), QStringLiteral("more")}, &_window);
    stepper->show();
    int decreased = 0;
    QObject::connect(stepper, &KestroStepper::decreased, stepper, [&decreased] { ++decreased; });
    int increased = 0;
    QObject::connect(stepper, &KestroStepper::increased, stepper, [&increased] { ++increased; });
    auto* less = stepper->findChild<QAbstractButton*>(QStringLiteral("less"));
    auto* more = stepper->findChild<QAbstractButton*>(QStringLiteral("more"));

    stepper->setValue(QStringLiteral("0"));
    // With decreasing barred, a tap on that key emits nothing, while the other key still reports.
    stepper->setCanDecrease(false);
    tap(less);
    tap(more);
    EXPECT_EQ(decreased, 0);
    EXPECT_EQ(increased, 1);

    stepper->setValue(QStringLiteral("1"));
    stepper->setCanDecrease(true);
    tap(less);
    EXPECT_EQ(decreased, 1);
    EXPECT_EQ(stepper->findChild<QLabel*>(QStringLiteral("count"))->text(), QStringLiteral("1"));
}
