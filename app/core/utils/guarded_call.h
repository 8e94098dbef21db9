#pragma once

#include <QString>

#include <functional>

// Runs `action` at once from a button, timer or signal handler: a failure is
// logged under `source` and passed to error reporting instead of escaping into
// the event loop.
void runGuarded(const std::function<void()>& action, QString source);
