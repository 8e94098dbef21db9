#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// The platform's protected store for secrets (tokens, the outbox sealing key),
// addressed by item name. Writes that the store refuses throw.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};
