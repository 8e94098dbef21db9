/*
 * Swaps Qt's process-wide message handler for one that collects lines, and restores the previous
 * one on destruction.
 */
#include "core/services/log_capture.h"

namespace test {

// Qt's handler is a plain function without user data, so it finds its capture through this
// pointer. One capture at a time can receive lines.
static LogCapture* active = nullptr;

LogCapture::LogCapture()
    : _previous(qInstallMessageHandler(&LogCapture::_handle))
{
    active = this;
}

LogCapture::~LogCapture()
{
    active = nullptr;
    qInstallMessageHandler(_previous);
}

const QStringList& LogCapture::lines() const
{
    return _lines;
}

QStringList LogCapture::linesContaining(const QString& text) const
{
    return _lines.filter(text);
}

void LogCapture::_handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    Q_UNUSED(type);
    Q_UNUSED(context);
    if (active != nullptr) {
        active->_lines.append(message);
    }
}

} // namespace test
