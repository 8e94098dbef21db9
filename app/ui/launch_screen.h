#pragma once

#include <QWidget>

class QLabel;

// What the window shows until the first screen takes its place, and why the
// register could not start when it cannot.
class LaunchScreen : public QWidget {
public:
    static constexpr int sideMargin = 48;

    // "Kestro POS" in the toolkit's own font: the theme's fonts may still be
    // registering, and text drawn in them would wait for that.
    explicit LaunchScreen(QWidget* parent = nullptr);

    // The failure in the theme's body text, wrapped within the margins, so
    // that a long answer of the keyring is read whole on the smallest counter
    // screen.
    void showFailure(const QString& message);

private:
    QLabel* _message;
};
