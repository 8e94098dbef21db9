#pragma once

#include "core/utils/json.h"

#include <QByteArray>

#include <qcoro/qcorotask.h>

#include <memory>
#include <stdexcept>

class CredentialStore;

// A sealed value that cannot be opened: damaged, or sealed under another key.
class SealedPinError : public std::runtime_error {
public:
    SealedPinError();
};

// Keeps PINs out of stored JSON in the clear. Every text value under a key
// "pin" or ending in "_pin", at any depth, is sealed with a secret key into
// "sealed:v1:" + base64(nonce + ciphertext); unsealing reverses it. Texts
// without the prefix (rows written before sealing) unseal to themselves, and
// sealing leaves sealed texts as they are, so a payload may pass through both
// any number of times.
class PinSealer {
public:
    // The key lives in the credential store item "pos_outbox_key", made at
    // first use.
    static QCoro::Task<std::unique_ptr<PinSealer>> fromCredentialStore(CredentialStore& store);
    // For a platform with no credential store at all: the key lives in the
    // owner-only file "pos_outbox.key" in the application-support folder.
    static std::unique_ptr<PinSealer> fromKeyFile();
    // A sealer whose key comes later (`takeKeyOf`), for a start-up that shows
    // its first screen before the key is read: nothing seals or opens a PIN
    // before a staff member has signed in. Until then, sealing or opening a PIN
    // throws std::logic_error, never SealedPinError: no row is given up for it.
    static std::unique_ptr<PinSealer> withKeyToCome();

    // From now on this seals and opens with the key of `keyed`. Called on the
    // event loop, before the work that seals with this is sent to the
    // database's worker.
    void takeKeyOf(const PinSealer& keyed);

    Json sealPins(Json payload) const;
    // Throws SealedPinError when a sealed value cannot be opened.
    Json unsealPins(Json payload) const;

private:
    explicit PinSealer(QByteArray key);
    // Throws while the key is still to come.
    void _requireKey() const;

    QByteArray _key;
};
