#pragma once

#include <QObject>
#include <QPointer>

class Route;
class QWidget;

// Keeps a dialog or sheet open while money moves: while held, a tap on the
// barrier does nothing and the card's close button is disabled, so the work in
// flight always reports back to the screen that opened it.
class DismissLock : public QObject {
    Q_OBJECT

public:
    // `content` is the card shown in a route; the lock acts once it is.
    explicit DismissLock(QWidget* content);

    void setHeld(bool isHeld);
    bool isHeld() const;

private:
    void _attach();

    QWidget* _content;
    QPointer<Route> _route;
    bool _isOpenedDismissible = false; // as the route was opened
    bool _isHeld = false;
};
