#include "host/register_on_x_server.h"
#include "host/x_server_run_paths.h"

#include "support/qstring_printer.h"

#include <gtest/gtest.h>

// Named: the other program tests of this binary may hold the same names.
namespace small_screen_on_x_server {
namespace {

const QSize smallScreen(1024, 768);

QString rectText(QRect rect)
{
    return QStringLiteral("(%1, %2, %3 x %4)").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// The register on the smallest counter screen, no window manager to fit its window.
class SmallScreenOnAnXServer : public ::testing::Test {
protected:
    // Where key `digit` of the keypad shown now lies on the screen.
    QRect keyAt(const QString& digit) { return _register.tree().waitFor(QStringLiteral("push button"), digit).extents; }

    // Waits until no label whose name holds `text` is shown; whether it went.
    bool waitUntilGone(const QString& text)
    {
        return _register.tree().waitUntilGone([&text](const test::AccessibleElement& element) {
            return element.role == QLatin1String("label") && element.name.contains(text);
        });
    }

    // A refused PIN typed on the keypad shown now shows `message`; typing
    // on clears it. Key 1 stands where it stood all along (within 2 px).
    void expectKeyOneStaysThroughARefusal(const QString& refusedPin, const QString& message, const QString& name)
    {
        test::AccessibleTree& screen = _register.tree();
        const QRect before = keyAt(QStringLiteral("1"));
        _register.display().type(refusedPin);
        screen.waitFor(QStringLiteral("label"), message);
        const QRect withMessage = keyAt(QStringLiteral("1"));
        _register.look(name + QStringLiteral("_refused"));
        _register.display().type(QStringLiteral("1"));
        ASSERT_TRUE(waitUntilGone(message)) << "typing on left the message";
        const QRect cleared = keyAt(QStringLiteral("1"));
        RecordProperty(name.toStdString() + "_key1",
                       QStringLiteral("%1 before, %2 with the message, %3 cleared")
                           .arg(rectText(before), rectText(withMessage), rectText(cleared))
                           .toStdString());
        EXPECT_LE((withMessage.topLeft() - before.topLeft()).manhattanLength(), 2)
            << rectText(before).toStdString() << " moved to " << rectText(withMessage).toStdString();
        EXPECT_LE((cleared.topLeft() - before.topLeft()).manhattanLength(), 2)
            << rectText(before).toStdString() << " moved to " << rectText(cleared).toStdString();
    }

    test::RegisterOnAnXServer _register{smallScreen, test::builtXServerRunPaths()};
};

} // namespace

// On a 1024 x 768 screen the window lies wholly on the screen; a refused PIN
// on the sign-in pad and in the manager's dialog shows its message and moves
// no key, nor does typing on, which clears it.
TEST_F(SmallScreenOnAnXServer, TheWindowFitsAndARefusedPinMovesNoKey)
{
    ASSERT_NO_FATAL_FAILURE(_register.pair());
    test::AccessibleTree& screen = _register.tree();
    const test::AccessibleElement greeting = screen.waitFor(QStringLiteral("label"), QStringLiteral("Hello, Bilal"));
    ASSERT_FALSE(greeting.holders.isEmpty());
    const QRect window = greeting.holders.first();
    RecordProperty("window", rectText(window).toStdString());
    EXPECT_TRUE(QRect(QPoint(0, 0), smallScreen).contains(window)) << rectText(window).toStdString();

    ASSERT_NO_FATAL_FAILURE(
        expectKeyOneStaysThroughARefusal(QStringLiteral("9999"), QStringLiteral("Incorrect PIN."), "pin_pad"));
    // The "1" that cleared the message begins Bilal's PIN.
    _register.display().type(QStringLiteral("234"));
    const std::optional<test::AccessibleElement> open =
        screen.waitFor(test::buttonStartingWith(QStringLiteral("Open Register")));
    ASSERT_TRUE(open.has_value());
    _register.tap(*open);

    const std::optional<test::AccessibleElement> till =
        screen.waitFor(test::buttonStartingWith(QStringLiteral("Till #")));
    ASSERT_TRUE(till.has_value());
    EXPECT_TRUE(window.contains(till->extents)) << rectText(till->extents).toStdString();
    _register.tap(*till);
    _register.tap(screen.waitFor(QStringLiteral("push button"), QStringLiteral("View Mid-Shift X-Report")));
    screen.waitFor(QStringLiteral("label"), QStringLiteral("Manager Authorization"));
    ASSERT_NO_FATAL_FAILURE(expectKeyOneStaysThroughARefusal(
        QStringLiteral("000000"), QStringLiteral("Invalid manager PIN. Access denied."), "manager_pin_dialog"));
}

} // namespace small_screen_on_x_server
