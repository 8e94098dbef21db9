/*
 * Checks a numeric pad's grid, its actions and its behaviour without a submit action, when
 * disabled and when an action throws. The fixture's pad appends what each action receives to one
 * list, so a single comparison shows which keys fired, how often and in which order. Keys are
 * found by object name, and the list of names doubles as the expected layout.
 */
#include "core/controls/kestro_numeric_pad.h"

#include "core/controls/controls_fixture.h"
#include "core/services/log_capture.h"
#include "support/qstring_printer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <stdexcept>

namespace {

// The order matters: names run row by row from the top left, so the index gives the cell. Index 9,
// the backspace, is at column 0 of row 3, and index 11, the submit key, at column 2.
const QStringList allKeys{
    QStringLiteral("numericPadKey1"),      QStringLiteral("numericPadKey2"), QStringLiteral("numericPadKey3"),
    QStringLiteral("numericPadKey4"),      QStringLiteral("numericPadKey5"), QStringLiteral("numericPadKey6"),
    QStringLiteral("numericPadKey7"),      QStringLiteral("numericPadKey8"), QStringLiteral("numericPadKey9"),
    QStringLiteral("numericPadBackspace"), QStringLiteral("numericPadKey0"), QStringLiteral("numericPadSubmit"),
};

class KestroNumericPadTest : public test::ControlsFixture {
protected:
    // A pad whose actions write what they received into `_pressed`.
    KestroNumericPad* pad(bool showSubmit = true, bool withSubmit = true)
    {
        // Left empty when no submit action is wanted, which is a different case from a pad without
        // a submit key.
        KestroNumericPad::Action submit;
        if (withSubmit) {
            submit = [this] { _pressed << QStringLiteral("✓"); };
        }
        auto* created = new KestroNumericPad([this](const QString& digit) { _pressed << digit; },
                                             [this] { _pressed << QStringLiteral("⌫"); }, submit, showSubmit, &_window);
        // No layout manages the pad, so it gets a fixed width and the height it asks for.
        created->setGeometry(20, 20, 360, created->sizeHint().height());
        created->show();
        return created;
    }

    static QAbstractButton* key(KestroNumericPad* pad, const QString& name)
    {
        return pad->findChild<QAbstractButton*>(name);
    }

    // The key's cell in the pad: (column, row) counted from the top left.
    static QPoint cellOf(KestroNumericPad* pad, const QString& name)
    {
        const QRect geometry = key(pad, name)->geometry();
        const int cellWidth = geometry.width() + KestroNumericPad::spacing;
        const int cellHeight = KestroNumericPad::keyHeight + KestroNumericPad::spacing;
        // Integer division turns the position into a cell. With keys 100 wide and a spacing of 10,
        // an x of 220 gives column 2.
        return {geometry.x() / cellWidth, geometry.y() / cellHeight};
    }

    // Sends a press without its release, so that a test can look at the key while it would be held
    // down.
    static void press(QWidget* widget)
    {
        const QPointF point = QRectF(widget->rect()).center();
        QMouseEvent event(QEvent::MouseButtonPress, point, widget->mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }

    QStringList _pressed;
};

} // namespace

TEST_F(KestroNumericPadTest, KeysSitInFourRowsOfThreeEqualCells)
{
    KestroNumericPad* numbers = pad();
    for (int index = 0; index < allKeys.size(); ++index) {
        EXPECT_EQ(cellOf(numbers, allKeys[index]), QPoint(index % 3, index / 3)) << allKeys[index].toStdString();
        // Every key is compared with the first one, so no cell may be wider than another.
        EXPECT_EQ(key(numbers, allKeys[index])->width(), key(numbers, allKeys[0])->width())
            << allKeys[index].toStdString();
        EXPECT_EQ(key(numbers, allKeys[index])->height(), KestroNumericPad::keyHeight) << allKeys[index].toStdString();
    }
    // Only the height the keys need.
    EXPECT_EQ(numbers->sizeHint().height(), 4 * KestroNumericPad::keyHeight + 3 * KestroNumericPad::spacing);
}

TEST_F(KestroNumericPadTest, EachKeyCallsItsActionOnce)
{
    KestroNumericPad* numbers = pad();
    for (const QString& name : allKeys) {
        tap(key(numbers, name));
    }
    // The names are tapped in the order of the grid, which puts the backspace between 9 and 0.
    EXPECT_EQ(_pressed, QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9", "⌫", "0", "✓"}));
}

TEST_F(KestroNumericPadTest, WithoutTheSubmitKeyTheLastCellStaysEmpty)
{
    KestroNumericPad* numbers = pad(false);
    // The key is left out altogether, not just hidden.
    EXPECT_EQ(key(numbers, QStringLiteral("numericPadSubmit")), nullptr);
    EXPECT_EQ(cellOf(numbers, QStringLiteral("numericPadKey0")), QPoint(1, 3));
    // The 0 must not stretch into the free cell.
    EXPECT_EQ(key(numbers, QStringLiteral("numericPadKey0"))->width(),
              key(numbers, QStringLiteral("numericPadKey1"))->width());
    // One key height and one spacing below the centre of the 9 is the centre of the cell where the
    // submit key would be; nothing may lie there.
    EXPECT_EQ(numbers->childAt(key(numbers, QStringLiteral("numericPadKey9"))->geometry().center()
                               + QPoint(0, KestroNumericPad::keyHeight + KestroNumericPad::spacing)),
              nullptr);
}

// Without a submit action the ✓ is drawn as it is with one, but a press neither
// reacts nor shows feedback.
TEST_F(KestroNumericPadTest, ASubmitKeyWithoutActionIsDrawnButInert)
{
    KestroNumericPad* active = pad(true, true);
    KestroNumericPad* inert = pad(true, false);
    // pad() places both pads at the same spot, so the second is moved below the first.
    inert->move(20, 340);
    QAbstractButton* submit = key(inert, QStringLiteral("numericPadSubmit"));
    ASSERT_NE(submit, nullptr);
    EXPECT_EQ(key(active, QStringLiteral("numericPadSubmit"))->grab().toImage(), submit->grab().toImage());

    // A working key would be down at this moment, between press and release.
    press(submit);
    EXPECT_FALSE(submit->isDown());
    tap(submit);
    EXPECT_TRUE(_pressed.isEmpty());

    // An action given later brings the same key to life; the pointer fetched earlier is used on,
    // so the key may not be rebuilt.
    inert->setOnSubmit([this] { _pressed << QStringLiteral("late ✓"); });
    tap(submit);
    EXPECT_EQ(_pressed, QStringList{"late ✓"});
}

TEST_F(KestroNumericPadTest, ADisabledPadIgnoresEveryKeyBackspaceIncluded)
{
    KestroNumericPad* numbers = pad();
    numbers->setEnabled(false);
    for (const QString& name : allKeys) {
        tap(key(numbers, name));
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        // Sent straight to the key, which needs no focus for it, so the keyboard path is tested on
        // a disabled pad as well.
        QApplication::sendEvent(key(numbers, name), &space);
    }
    EXPECT_TRUE(_pressed.isEmpty());

    // Enabled again, only the new tap is recorded: nothing pressed meanwhile was stored.
    numbers->setEnabled(true);
    tap(key(numbers, QStringLiteral("numericPadBackspace")));
    EXPECT_EQ(_pressed, QStringList{"⌫"});
}

TEST_F(KestroNumericPadTest, KeysAreReachedByTabAndPressedBySpaceButATapLeavesTheFocusAlone)
{
    KestroNumericPad* numbers = pad();
    QAbstractButton* seven = key(numbers, QStringLiteral("numericPadKey7"));
    // This policy accepts focus by Tab but not by click, which is how a tap leaves the focus where
    // it was.
    EXPECT_EQ(seven->focusPolicy(), Qt::TabFocus);
    EXPECT_EQ(seven->accessibleName(), QStringLiteral("7"));
    EXPECT_EQ(key(numbers, QStringLiteral("numericPadBackspace"))->accessibleName(), QStringLiteral("Backspace"));

    seven->setFocus(Qt::TabFocusReason);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(seven, &press);
    // A Qt button clicks when the space key is released, so the press alone would record nothing.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(seven, &release);

    EXPECT_EQ(_pressed, QStringList{"7"});
}

TEST_F(KestroNumericPadTest, AFailingActionIsLoggedAndThePadKeepsWorking)
{
    const test::LogCapture log;
    int backspaces = 0;
    // Only the digit action throws. The backspace works, which makes it the probe for whether the
    // pad survived.
    auto* numbers = new KestroNumericPad([](const QString&) { throw std::runtime_error("PIN store unavailable"); },
                                         [&backspaces] { ++backspaces; }, {}, true, &_window);
    numbers->show();

    // The exception must be caught inside the pad: let out, it would pass through Qt's event
    // delivery and fail the test.
    tap(numbers->findChild<QAbstractButton*>(QStringLiteral("numericPadKey4")));
    tap(numbers->findChild<QAbstractButton*>(QStringLiteral("numericPadBackspace")));

    EXPECT_EQ(log.linesContaining(QStringLiteral("⚠️ [KestroNumericPad]: PIN store unavailable")).size(), 1);
    EXPECT_EQ(backspaces, 1);
}
