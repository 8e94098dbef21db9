#pragma once

#include <QObject>

// Deleter for objects that may be destroyed from inside one of their own
// signals (a coroutine resumed by a socket or process signal that then drops
// it): deletion waits for the next turn of the event loop.
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};
