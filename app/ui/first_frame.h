#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class QWidget;

// A screen's work for "once its first frame is drawn": `work` runs once, on the
// turn of the event loop after `screen` has first been painted, and only if the
// screen is still mounted then (Route::isMounted). Later repaints never run it
// again, and a screen that goes before its first frame never runs it. A failure
// of `work` is logged under `source` and reported.
void afterFirstFrame(QWidget* screen, QString source, std::function<QCoro::Task<>()> work);
