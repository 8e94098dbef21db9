#pragma once

#include "core/storage/preferences_backend.h"

class Messenger;

// The preferences as the host keeps them, reached over the preferences channel.
// Failures are the channel's (ChannelError, MissingPluginError).
class ChannelPreferencesBackend : public PreferencesBackend {
public:
    explicit ChannelPreferencesBackend(Messenger& messenger);

    QCoro::Task<Json> loadAll() override;
    QCoro::Task<> set(QString key, Json value) override;
    QCoro::Task<> remove(QString key) override;

private:
    Messenger& _messenger;
};
