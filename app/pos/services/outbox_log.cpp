/*
 * Writes prefixed text to Qt's logger, steps at debug level and problems at warning level.
 */
#include "pos/services/outbox_log.h"

#include <QDebug>

namespace OutboxLog {

void sending(const QString& text)
{
    info(QStringLiteral("📤"), text);
}

void info(const QString& mark, const QString& text)
{
    // Without noquote(), QDebug would wrap the QString in quotes and escape its special
    // characters.
    qDebug().noquote() << mark + QStringLiteral(" [OutboxSyncService]: ") + text;
}

void warning(const QString& text)
{
    qWarning().noquote() << QStringLiteral("⚠️ [OutboxSyncService]: ") + text;
}

} // namespace OutboxLog
