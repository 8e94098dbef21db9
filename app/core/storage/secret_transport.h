#pragma once

#include <QByteArray>

#include <stdexcept>

// A secret that would not open: a wrong key, or damaged on the way.
class SecretTransportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The encryption of secrets on their way to and from the Secret Service
// ("dh-ietf1024-sha256-aes128-cbc-pkcs7"): a Diffie-Hellman agreement in the
// 1024-bit IKE group, an AES-128 key drawn from it with HKDF-SHA256, and each
// secret in AES-128-CBC under a fresh IV. Nothing crosses the bus in the clear.
class SecretTransport {
public:
    static constexpr const char* algorithm = "dh-ietf1024-sha256-aes128-cbc-pkcs7";

    // A fresh key pair.
    SecretTransport();
    ~SecretTransport();
    SecretTransport(const SecretTransport&) = delete;
    SecretTransport& operator=(const SecretTransport&) = delete;

    QByteArray publicKey() const { return _publicKey; }

    // Draws the shared key from the peer's public key. False when the shared
    // value begins with a zero byte: services differ on whether to pad it, so
    // such a pair is dropped for a fresh one rather than risk a wrong key.
    // Throws SecretTransportError for a key outside the group.
    bool agree(const QByteArray& peerPublicKey);

    struct Sealed {
        QByteArray iv;
        QByteArray value;
    };
    Sealed seal(const QByteArray& plain) const;
    // Throws SecretTransportError when the value does not open under the key.
    QByteArray open(const QByteArray& iv, const QByteArray& value) const;

private:
    void _requireKey() const;

    QByteArray _privateKey;
    QByteArray _publicKey;
    QByteArray _key;
};
