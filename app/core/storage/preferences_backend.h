#pragma once

#include "core/utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

// Where preferences persist: the host's preferences channel in the program,
// memory in unit tests. Values are JSON scalars or arrays of strings.
class PreferencesBackend {
public:
    virtual ~PreferencesBackend() = default;

    // Every stored key with its value, as one JSON object.
    virtual QCoro::Task<Json> loadAll() = 0;
    virtual QCoro::Task<> set(QString key, Json value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};
