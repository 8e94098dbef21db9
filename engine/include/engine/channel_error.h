#pragma once

#include "engine/json.h"

#include <QString>

#include <stdexcept>

// The failure of a method call on a channel: the plug-in's error code, a message
// meant for logs and notices, and optional details.
class ChannelError : public std::runtime_error {
public:
    ChannelError(QString code, QString message, Json details = nullptr);

    const QString& code() const;
    const QString& message() const;
    const Json& details() const;

private:
    QString _code;
    QString _message;
    Json _details;
};

// No plug-in answers the channel: told apart from a plug-in's own error so that
// callers can treat a missing facility as "not available here".
class MissingPluginError : public ChannelError {
public:
    MissingPluginError(const QString& channel, const QString& method);
};
