#pragma once

#include "pos/presentation/screens/shift/till_collaborators.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class Navigator;

// The end of a closed shift: the staff member is signed out and the PIN pad
// becomes the navigator's only route, every screen, dialog and sheet below it
// removed; `notice` then says why.
QCoro::Task<> lockRegisterToPinPad(TillCollaborators till, QPointer<Navigator> navigator,
                                   std::optional<QString> notice = std::nullopt);
