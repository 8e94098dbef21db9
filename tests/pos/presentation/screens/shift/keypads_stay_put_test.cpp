#include "pos/presentation/screens/shift/till_screen_fixture.h"

#include "core/controls/themed_label.h"
#include "pos/presentation/components/manager_pin_dialog.h"
#include "pos/providers/auth_notifier.h"
#include "support/qstring_printer.h"
#include "support/tap.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <tuple>

namespace {

const QString shiftClosePath = QStringLiteral("/shifts/*/close");

// The till's screens in a counter's window, with the real manager PIN
// dialog, and the ways to bring a failure onto each.
class KeypadScreens : public test::TillScreenFixture {
public:
    explicit KeypadScreens(QSize window)
        : TillScreenFixture(Manager::pinDialog)
    {
        _window.resize(window);
    }

    void openPinPad() { startAtPinPad(); }
    // The till control centre's operation `number`, from the register.
    void openTillOperation(int number)
    {
        startAtRegister();
        openTillCentre();
        tapShown(QStringLiteral("tillOperation%1").arg(number));
    }
    void refusePin()
    {
        typePinFor(7, QStringLiteral("0000"));
        ASSERT_TRUE(waitFor([this] { return isShown(QStringLiteral("pinError")); }));
    }
    void typeAfterRefusal()
    {
        tapShown(QStringLiteral("numericPadKey1"));
        ASSERT_TRUE(waitFor([this] { return !isShown(QStringLiteral("pinError")); }));
    }

    void openManagerPin()
    {
        openTillOperation(2);
        ASSERT_NE(shown(QStringLiteral("managerPinDialog")), nullptr);
    }
    void refuseManagerPin()
    {
        typeManagerPin(QStringLiteral("x_report_view"), QStringLiteral("000000"));
        ASSERT_TRUE(
            waitFor([this] { return managerStatus() == QStringLiteral("Invalid manager PIN. Access denied."); }));
    }
    void typeAfterManagerRefusal()
    {
        tapShown(QStringLiteral("numericPadKey1"));
        ASSERT_TRUE(waitFor([this] { return managerStatus().isEmpty(); }));
    }
    QString managerStatus() { return shown<QLabel>(QStringLiteral("managerPinStatus"))->text(); }

    void openCashDrop() { openTillOperation(1); }
    void recordWithoutAmount()
    {
        tapShown(QStringLiteral("cashDropSubmitButton"));
        ASSERT_TRUE(waitFor([this] { return isShown(QStringLiteral("cashDropError")); }));
    }

    void openBlindCount() { openTillOperation(4); }
    void refuseClose()
    {
        _backend.queueReply(
            QStringLiteral("POST"), shiftClosePath,
            {.body = Json{{"success", true},
                          {"data", {{"success", false}, {"message", "The drawer count was refused."}}}}});
        tapShown(QStringLiteral("reconcileCloseButton"));
        ASSERT_TRUE(waitFor([this] { return isShown(QStringLiteral("blindCountError")); }));
    }

    void openShiftGate()
    {
        startAtPinPad();
        typePinFor(7, bilalPin);
        ASSERT_NE(shown(QStringLiteral("shiftGateScreen")), nullptr);
        settleShiftCheck();
    }
    void refuseOpening()
    {
        _backend.setReply(
            QStringLiteral("POST"), QStringLiteral("/shifts"),
            test::jsonReply(
                422, Json{{"success", false}, {"error", {{"code", "SHIFT_OPEN"}, {"message", "Till is busy."}}}}));
        tapShown(QStringLiteral("openShiftButton"));
        ASSERT_TRUE(waitFor([this] { return isShown(QStringLiteral("shiftGateError")); }));
    }

    // Where the shown widget of that name lies in the drawn window.
    QRect placeOf(const QString& objectName)
    {
        QWidget* widget = shown(objectName);
        drawFrame();
        return widget == nullptr ? QRect() : QRect(widget->mapTo(&_window, QPoint(0, 0)), widget->size());
    }
};

// A PIN keypad: how it opens, how a refused PIN shows on it and how the next
// digit clears it.
struct PinKeypad {
    const char* name;
    void (KeypadScreens::*open)();
    void (KeypadScreens::*refuse)();
    void (KeypadScreens::*clear)();
};

const PinKeypad pinKeypads[] = {
    {"pin_pad", &KeypadScreens::openPinPad, &KeypadScreens::refusePin, &KeypadScreens::typeAfterRefusal},
    {"manager_pin_dialog", &KeypadScreens::openManagerPin, &KeypadScreens::refuseManagerPin,
     &KeypadScreens::typeAfterManagerRefusal},
};

// The cash keys of a till screen, watched by name (a quick amount, a
// counter's stepper, a float preset), and how a failure shows under them.
struct CashKeys {
    const char* name;
    void (KeypadScreens::*open)();
    void (KeypadScreens::*fail)();
    const char* key;
};

const CashKeys cashKeys[] = {
    {"cash_drop", &KeypadScreens::openCashDrop, &KeypadScreens::recordWithoutAmount, "quickAmount1000"},
    {"blind_count", &KeypadScreens::openBlindCount, &KeypadScreens::refuseClose, "plus_1000"},
    {"float_entry", &KeypadScreens::openShiftGate, &KeypadScreens::refuseOpening, "floatPreset5000"},
};

const QSize counterWindows[] = {QSize(1280, 800), QSize(1024, 768)};

template <typename Keys>
class KeysIn : public KeypadScreens, public ::testing::WithParamInterface<std::tuple<Keys, QSize>> {
protected:
    KeysIn()
        : KeypadScreens(std::get<1>(this->GetParam()))
    {
    }

    const Keys& keys() const { return std::get<0>(this->GetParam()); }
};

using PinKeypadStaysPut = KeysIn<PinKeypad>;
using CashKeysStayPut = KeysIn<CashKeys>;

bool isNear(QRect place, QRect before)
{
    return (place.topLeft() - before.topLeft()).manhattanLength() <= 2;
}

template <typename Keys> std::string caseName(const ::testing::TestParamInfo<std::tuple<Keys, QSize>>& info)
{
    const QSize window = std::get<1>(info.param);
    return QStringLiteral("%1_%2x%3")
        .arg(QString::fromLatin1(std::get<0>(info.param).name))
        .arg(window.width())
        .arg(window.height())
        .toStdString();
}

} // namespace

// Key 1 of the PIN pad and of the manager's dialog stands where it stood, and
// the whole keypad within the window, when a refused PIN shows its message
// and when the next digit clears it.
TEST_P(PinKeypadStaysPut, APinRefusedAndClearedMovesNoKey)
{
    ASSERT_NO_FATAL_FAILURE((this->*keys().open)());
    const QRect before = placeOf(QStringLiteral("numericPadKey1"));
    const QRect pad = placeOf(QStringLiteral("numericPadKey0")).united(before);
    EXPECT_TRUE(_window.rect().contains(pad)) << "the keypad reaches beyond the window";

    ASSERT_NO_FATAL_FAILURE((this->*keys().refuse)());
    EXPECT_PRED2(isNear, placeOf(QStringLiteral("numericPadKey1")), before) << "with the message shown";
    ASSERT_NO_FATAL_FAILURE((this->*keys().clear)());
    EXPECT_PRED2(isNear, placeOf(QStringLiteral("numericPadKey1")), before) << "with the message cleared";
}

// The cash keys of the till's dialogs and of the float entry stay put when a
// failure shows under them.
TEST_P(CashKeysStayPut, ATillFailureMovesNoCashKey)
{
    ASSERT_NO_FATAL_FAILURE((this->*keys().open)());
    const QString key = QString::fromLatin1(keys().key);
    const QRect before = placeOf(key);
    ASSERT_FALSE(before.isNull());
    ASSERT_NO_FATAL_FAILURE((this->*keys().fail)());
    EXPECT_PRED2(isNear, placeOf(key), before);
}

INSTANTIATE_TEST_SUITE_P(CounterWindows, PinKeypadStaysPut,
                         ::testing::Combine(::testing::ValuesIn(pinKeypads), ::testing::ValuesIn(counterWindows)),
                         caseName<PinKeypad>);
INSTANTIATE_TEST_SUITE_P(CounterWindows, CashKeysStayPut,
                         ::testing::Combine(::testing::ValuesIn(cashKeys), ::testing::ValuesIn(counterWindows)),
                         caseName<CashKeys>);
