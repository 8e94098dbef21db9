#pragma once

#include "core/storage/credential_store.h"

#include <QHash>

// A credential store that lives only as long as the process: the fallback when
// the platform has none, and the store unit tests use.
class InMemoryCredentialStore : public CredentialStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QHash<QString, QString> _items;
};
