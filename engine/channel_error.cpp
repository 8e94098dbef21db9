/*
 * Keeps a channel failure's code, text and details together in one exception, with the text also
 * available through what().
 */
#include "engine/channel_error.h"

// The base is initialised first, so it converts the message before the member moves it away.
ChannelError::ChannelError(QString code, QString message, Json details)
    : std::runtime_error(message.toStdString())
    , _code(std::move(code))
    , _message(std::move(message))
    , _details(std::move(details))
{
}

const QString& ChannelError::code() const
{
    return _code;
}

const QString& ChannelError::message() const
{
    return _message;
}

const Json& ChannelError::details() const
{
    return _details;
}

// A handler for this type must precede one for ChannelError, which also catches it.
MissingPluginError::MissingPluginError(const QString& channel, const QString& method)
    : ChannelError(QStringLiteral("missing_plugin"),
                   QStringLiteral("No plug-in answers method %1 on channel %2").arg(method, channel))
{
}
