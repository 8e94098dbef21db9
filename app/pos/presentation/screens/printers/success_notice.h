#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class Clock;

// The notices the printer settings show once a save completes.
namespace SuccessNotice {

// Waits for `work`, then shows the notice it yields in the success colour,
// only if `context` is still on screen. `clock` must outlive the notice.
QCoro::Task<> showAfter(QPointer<QWidget> context, const Clock* clock, QCoro::Task<std::optional<QString>> work);
QCoro::Task<> showAfter(QPointer<QWidget> context, const Clock* clock, QCoro::Task<QString> work);

} // namespace SuccessNotice
