#pragma once

#include "pos/services/printer/dispatch/print_job.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class PrintDispatchResult;

// The register's automatic prints: the ones a sale or a kitchen round starts
// by itself, which nobody waits for and no failure dialog reports.
namespace AutomaticPrint {

using Print = std::function<QCoro::Task<PrintDispatchResult>()>;

// Runs `print` to its end. A print that fails, by its result or by throwing,
// leaves one log line: "⚠️ [<source>]: automatic <type> not printed: <why>".
// Never fails.
QCoro::Task<> run(QString source, PrintOrderType type, Print print);

} // namespace AutomaticPrint
