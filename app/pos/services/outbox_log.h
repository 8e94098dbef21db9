#pragma once

#include <QString>

// The outbox's log lines, all under the sync service's prefix: the drain and
// its senders read as one story in the log.
namespace OutboxLog {

// A step of sending a row ("📤").
void sending(const QString& text);
// A step of the drain, under its own mark ("🚀", "⏸️", ...).
void info(const QString& mark, const QString& text);
void warning(const QString& text);

} // namespace OutboxLog
