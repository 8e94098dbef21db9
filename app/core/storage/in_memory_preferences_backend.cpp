/*
 * Keeps preferences in one JSON value in memory. Loading hands out a copy, so a caller's edits
 * stay its own, while set and remove change the held value in place without suspending.
 */
#include "core/storage/in_memory_preferences_backend.h"

InMemoryPreferencesBackend::InMemoryPreferencesBackend(Json initial)
    : _values(std::move(initial))
{
}

QCoro::Task<Json> InMemoryPreferencesBackend::loadAll()
{
    co_return Json(_values); // a copy: QCoro moves a returned lvalue
}

QCoro::Task<> InMemoryPreferencesBackend::set(QString key, Json value)
{
    _values[key.toStdString()] = std::move(value);
    co_return;
}

QCoro::Task<> InMemoryPreferencesBackend::remove(QString key)
{
    _values.erase(key.toStdString());
    co_return;
}

const Json& InMemoryPreferencesBackend::values() const
{
    return _values;
}
