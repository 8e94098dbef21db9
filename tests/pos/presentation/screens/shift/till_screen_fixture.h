#pragma once

#include "pos/presentation/screens/scripted_authoriser.h"
#include "pos/presentation/screens/shift/till_fixture.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

class Navigator;

namespace test {

// The till's screens in an offscreen window over real parts: the PIN pad, the
// real shift gate and till screens, a labelled register page whose
// "openTillButton" opens the till control centre through its entry and whose
// "openOrdersButton" opens the orders hub, a labelled orders hub page, and
// behind the manager authorisation entry
// either a scripted manager or the real manager PIN dialog.
class TillScreenFixture : public TillFixture {
protected:
    enum class Manager { scripted, pinDialog };

    explicit TillScreenFixture(Manager manager = Manager::scripted);
    ~TillScreenFixture() override;

    // The PIN pad as the only page, nobody signed in, its staff loaded.
    void startAtPinPad();
    // Draws the window now, so that a screen just shown has its first frame
    // and whatever load that frame starts is under way.
    void drawFrame();
    // The window drawn and the current shift's check it starts ended: a
    // failure shown before that check ends would be cleared by it.
    void settleShiftCheck();
    // Picks the member and types the PIN on the pad's keypad.
    void typePinFor(qint64 staffId, const QString& pin);
    // Waits for the manager PIN dialog, checks what it asks for, and types
    // `pin` on its keypad.
    void typeManagerPin(const QString& actionType, const QString& pin);

    // Runs the event loop, the manual clock moving on meanwhile, until
    // `isDone` holds; false only when it never does.
    bool waitFor(const std::function<bool()>& isDone);
    // The shown widget of that name, waited for; null when none came.
    template <typename T = QWidget> T* shown(const QString& objectName)
    {
        T* found = nullptr;
        waitFor([&] {
            found = _shownNow<T>(objectName);
            return found != nullptr;
        });
        return found;
    }
    bool isShown(const QString& objectName);
    // Taps the shown, enabled and idle widget of that name; fails the test when none comes.
    void tapShown(const QString& objectName);
    void typeInto(const QString& fieldName, const QString& text);
    // A tap on the barrier beside the card holding `content`.
    void tapBeside(QWidget* content);
    // The register page, the shift open, as the only route.
    void startAtRegister();
    // Taps the register's till button and waits, as a cashier would, for the
    // control centre's own check of the shift.
    void openTillCentre();

    ScriptedAuthoriser _manager;
    QWidget _window;
    Navigator* _navigator = nullptr;

private:
    template <typename T> T* _shownNow(const QString& objectName)
    {
        for (T* widget : _window.findChildren<T*>(objectName)) {
            if (widget->isVisible() && isMounted(widget)) {
                return widget;
            }
        }
        return nullptr;
    }
    static bool isMounted(const QWidget* widget);
};

} // namespace test
