#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>

// Thrown when the platform has no credential store at all (on Linux: no session
// bus, or no Secret Service on it). Callers fall back to keeping secrets in memory.
class CredentialStoreUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Thrown when the credential store is there but refuses an operation.
class CredentialStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The platform's protected store for secrets (tokens, the outbox sealing key),
// addressed by item name. Writes that the store refuses throw.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};
