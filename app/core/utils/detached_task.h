#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

// Starts a task nobody awaits. Its failure is logged under `source` and passed
// to error reporting instead of escaping into the event loop; never drop a task
// any other way. A task unwound because its owner is gone (OwnerGone) ends
// quietly.
void runDetached(QCoro::Task<> task, QString source);
