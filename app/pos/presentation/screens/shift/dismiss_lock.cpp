/*
 * Blocks dismissal of the route around the content while held, and on release gives back the
 * setting the route had when it was first found.
 */
#include "pos/presentation/screens/shift/dismiss_lock.h"

#include "ui/route.h"

#include <QAbstractButton>

namespace {

// The close button every modal card carries in its header.
const QString closeButtonName = QStringLiteral("kestroModalClose");

} // namespace

DismissLock::DismissLock(QWidget* content)
    : QObject(content)
    , _content(content)
{
}

void DismissLock::setHeld(bool isHeld)
{
    _isHeld = isHeld;
    _attach();
    if (_route) {
        _route->setDismissible(_isOpenedDismissible && !isHeld);
        for (QAbstractButton* close : _route->findChildren<QAbstractButton*>(closeButtonName)) {
            close->setEnabled(!isHeld);
        }
    }
}

bool DismissLock::isHeld() const
{
    return _isHeld;
}

// Runs on each `setHeld`, since the content may enter a route only after the lock is made. The
// dismissible flag is read once per route, before `setHeld` changes it; reading it again while
// held would store false, and releasing would not restore dismissal.
void DismissLock::_attach()
{
    Route* route = Route::of(_content);
    if (route == nullptr || route == _route) {
        return;
    }
    _route = route;
    _isOpenedDismissible = route->isDismissible();
}
