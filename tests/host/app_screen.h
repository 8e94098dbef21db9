#pragma once

#include <QLabel>
#include <QLayout>
#include <QWidget>

namespace test {

// The screen App keeps in its root view: the launch screen while the start-up
// runs, the root application once it has taken that place. A start whose waits
// are already over (the fonts registered by an earlier case of the same
// program) runs through at once, so either may be there when a test looks.
inline QWidget* appScreen(const QWidget& rootView)
{
    const QLayoutItem* first = rootView.layout() != nullptr ? rootView.layout()->itemAt(0) : nullptr;
    return first != nullptr ? first->widget() : nullptr;
}

// What that screen is: the launch screen's words, else the root's name.
inline QString appScreenShown(const QWidget& rootView)
{
    const QWidget* screen = appScreen(rootView);
    if (screen == nullptr) {
        return {};
    }
    const auto* words = screen->findChild<QLabel*>(QStringLiteral("startupScreen"));
    return words != nullptr ? words->text() : screen->objectName();
}

} // namespace test
