/*
 * Holds preferences for the life of the object; the reference values() returns shows later set and
 * remove calls too.
 */
#pragma once

#include "core/storage/preferences_backend.h"

class InMemoryPreferencesBackend : public PreferencesBackend {
public:
    explicit InMemoryPreferencesBackend(Json initial = Json::object());

    QCoro::Task<Json> loadAll() override;
    QCoro::Task<> set(QString key, Json value) override;
    QCoro::Task<> remove(QString key) override;

    const Json& values() const;

private:
    Json _values;
};
