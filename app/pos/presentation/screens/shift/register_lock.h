#pragma once

#include "pos/presentation/screens/shift/till_collaborators.h"
#include "ui/snack_bar.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class Navigator;

// The end of a closed shift, or of a register left without one: the staff
// member is signed out and the PIN pad becomes the navigator's only route,
// every screen, dialog and sheet below it removed; `notice` then says why, in
// a snack bar of `kind`.
QCoro::Task<> lockRegisterToPinPad(TillCollaborators till, QPointer<Navigator> navigator,
                                   std::optional<QString> notice = std::nullopt,
                                   SnackBarKind kind = SnackBarKind::success);
