#pragma once

#include <QString>
#include <QStringList>
#include <QtMessageHandler>

namespace test {

// Collects every debug-log line written while it lives (and passes none on), so
// tests can check what a service wrote.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const QStringList& lines() const;
    // The lines that contain text.
    QStringList linesContaining(const QString& text) const;

private:
    static void _handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

    QStringList _lines;
    QtMessageHandler _previous;
};

} // namespace test
