#pragma once

#include "engine/channel_error.h"
#include "engine/json.h"

#include <QString>
#include <QStringList>

// Reading a method call's arguments on the host side. A missing argument or one
// of the wrong kind is the caller's error ("invalid_arguments"), never a crash.
namespace PluginArguments {

QString requireString(const Json& arguments, const char* key);
const Json& require(const Json& arguments, const char* key);

Json toJson(const QString& text);
Json toJson(const QStringList& texts);

// The answer to a method the plug-in does not offer.
ChannelError unknownMethod(const QString& channel, const QString& method);

} // namespace PluginArguments
