/*
 * Serves the credential operations from one hash in memory. No operation suspends; an unknown key
 * reads as nullopt, and writing a key again replaces its value.
 */
#include "core/storage/in_memory_credential_store.h"

QCoro::Task<std::optional<QString>> InMemoryCredentialStore::read(QString key)
{
    const auto found = _items.constFind(key);
    if (found == _items.constEnd()) {
        co_return std::nullopt;
    }
    co_return *found;
}

QCoro::Task<> InMemoryCredentialStore::write(QString key, QString value)
{
    _items.insert(key, value);
    co_return;
}

QCoro::Task<> InMemoryCredentialStore::remove(QString key)
{
    _items.remove(key);
    co_return;
}
