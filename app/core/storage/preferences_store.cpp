/*
 * Wraps a JSON object loaded from a PreferencesBackend in typed getters and setters. The way in is
 * open, which awaits loadAll and hands the object to the private constructor. Getters go through
 * _find and check the stored kind before converting; setters turn their argument into Json and
 * pass it to _set, which changes memory first and then awaits the backend. The backend is held by
 * reference and must outlive the store.
 */
#include "core/storage/preferences_store.h"

#include "core/storage/preferences_backend.h"

QCoro::Task<std::unique_ptr<PreferencesStore>> PreferencesStore::open(PreferencesBackend& backend)
{
    Json values = co_await backend.loadAll();
    // The lookups, erase and operator[] below rely on an object, so a backend that yields null or
    // an array gives an empty store.
    if (!values.is_object()) {
        values = Json::object();
    }
    co_return std::unique_ptr<PreferencesStore>(new PreferencesStore(backend, std::move(values)));
}

PreferencesStore::PreferencesStore(PreferencesBackend& backend, Json values)
    : _backend(backend)
    , _values(std::move(values))
{
}

bool PreferencesStore::containsKey(const QString& key) const
{
    // Tests presence alone: a key holding JSON null counts here, though each typed getter returns
    // nullopt for it.
    return _find(key) != nullptr;
}

QStringList PreferencesStore::keys() const
{
    QStringList result;
    for (const auto& [key, value] : _values.items()) {
        result.append(QString::fromStdString(key));
    }
    return result;
}

std::optional<QString> PreferencesStore::getString(const QString& key) const
{
    const Json* value = _find(key);
    if (value == nullptr || !value->is_string()) {
        return std::nullopt;
    }
    return QString::fromStdString(value->get<std::string>());
}

std::optional<qint64> PreferencesStore::getInt(const QString& key) const
{
    const Json* value = _find(key);
    if (value == nullptr || !value->is_number_integer()) {
        return std::nullopt;
    }
    return value->get<qint64>();
}

std::optional<double> PreferencesStore::getDouble(const QString& key) const
{
    const Json* value = _find(key);
    // Integers pass too, so a stored 5 reads as 5.0; getInt is stricter and gives nullopt for a
    // stored 5.0.
    if (value == nullptr || !value->is_number()) {
        return std::nullopt;
    }
    return value->get<double>();
}

std::optional<bool> PreferencesStore::getBool(const QString& key) const
{
    const Json* value = _find(key);
    if (value == nullptr || !value->is_boolean()) {
        return std::nullopt;
    }
    return value->get<bool>();
}

std::optional<QStringList> PreferencesStore::getStringList(const QString& key) const
{
    const Json* value = _find(key);
    if (value == nullptr || !value->is_array()) {
        return std::nullopt;
    }
    QStringList result;
    for (const Json& item : *value) {
        // One item of another kind rejects the whole list: ["a", 1] gives nullopt, whereas []
        // gives an empty list.
        if (!item.is_string()) {
            return std::nullopt;
        }
        result.append(QString::fromStdString(item.get<std::string>()));
    }
    return result;
}

QCoro::Task<> PreferencesStore::setString(QString key, QString value)
{
    return _set(std::move(key), value.toStdString());
}

QCoro::Task<> PreferencesStore::setInt(QString key, qint64 value)
{
    return _set(std::move(key), value);
}

QCoro::Task<> PreferencesStore::setDouble(QString key, double value)
{
    return _set(std::move(key), value);
}

QCoro::Task<> PreferencesStore::setBool(QString key, bool value)
{
    return _set(std::move(key), value);
}

QCoro::Task<> PreferencesStore::setStringList(QString key, QStringList value)
{
    Json list = Json::array();
    for (const QString& item : value) {
        list.push_back(item.toStdString());
    }
    return _set(std::move(key), std::move(list));
}

QCoro::Task<> PreferencesStore::remove(QString key)
{
    _values.erase(key.toStdString());
    co_await _backend.remove(std::move(key));
}

const Json* PreferencesStore::_find(const QString& key) const
{
    const auto found = _values.find(key.toStdString());
    return found == _values.end() ? nullptr : &*found;
}

QCoro::Task<> PreferencesStore::_set(QString key, Json value)
{
    // Copied, since the next line moves value on to the backend. If that write throws, memory
    // keeps the new value.
    _values[key.toStdString()] = value;
    co_await _backend.set(std::move(key), std::move(value));
}
