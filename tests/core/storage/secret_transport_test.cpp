/*
 * Exercises a key agreement followed by sealing: two ends exchange public keys through agree,
 * after which what one seals the other opens from the iv and the value together. Both tests take
 * their ends from agreedPair, so nothing is sealed before both sides have agreed. The first test
 * covers round trips and an outsider's key, the second damaged input and public keys that agree
 * must refuse.
 */
#include "core/storage/secret_transport.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace {

// Two ends that agreed one key; a pair whose agreement is ambiguous is drawn
// again, as the client does.
std::pair<std::unique_ptr<SecretTransport>, std::unique_ptr<SecretTransport>> agreedPair()
{
    for (;;) {
        auto ours = std::make_unique<SecretTransport>();
        auto theirs = std::make_unique<SecretTransport>();
        if (ours->agree(theirs->publicKey()) && theirs->agree(ours->publicKey())) {
            return {std::move(ours), std::move(theirs)};
        }
    }
}

TEST(SecretTransport, WhatOneEndSealsOnlyTheOtherEndOfItsAgreementOpens)
{
    const auto [ours, theirs] = agreedPair();
    const auto [stranger, strangersPeer] = agreedPair();
    // The lengths lie around the 16-byte block: 0, 12, 16 and 17 bytes, then UTF-8 with multi-byte
    // characters. The empty secret must differ from its sealed value, whose size is a multiple of
    // 16, so even nothing seals to at least one block.
    for (const QByteArray& secret : {QByteArray(), QByteArray("dvt_7f3a91c2"), QByteArray(16, 'k'), QByteArray(17, 'k'),
                                     QStringLiteral("clé ✓").toUtf8()}) {
        const SecretTransport::Sealed sealed = ours->seal(secret);

        EXPECT_NE(sealed.value, secret);
        EXPECT_EQ(sealed.value.size() % 16, 0);
        EXPECT_EQ(theirs->open(sealed.iv, sealed.value), secret);
        try {
            EXPECT_NE(stranger->open(sealed.iv, sealed.value), secret);
        } catch (const SecretTransportError&) {
            // Most keys leave the padding broken; the odd one opens to noise.
        }
    }
    // Equal secrets must not share an iv, so each seal has to come with a new one.
    EXPECT_NE(ours->seal("same").iv, ours->seal("same").iv);
}

TEST(SecretTransport, ADamagedSecretOrAKeyOutsideTheGroupIsRefused)
{
    const auto [ours, theirs] = agreedPair();
    SecretTransport::Sealed sealed = ours->seal("dvt_7f3a91c2");

    // Eight bytes are half a block, so the value can no longer be a multiple of 16.
    EXPECT_THROW(theirs->open(sealed.iv, sealed.value.left(8)), SecretTransportError);
    EXPECT_THROW(theirs->open(sealed.iv.left(8), sealed.value), SecretTransportError);

    SecretTransport fresh;
    const QByteArray primeMinusOne =
        QByteArray::fromHex("FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A0879"
                            "8E3404DDEF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B"
                            "0BFF5CB6F406B7EDEE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381FFFFFFFFFFFFFFFE");
    // Raised to a private exponent, 0 stays 0, 1 stays 1 and the prime minus one gives only 1 or
    // itself, so the shared secret would hardly depend on the private key.
    for (const QByteArray& outside : {QByteArray(1, '\0'), QByteArray(1, '\1'), primeMinusOne}) {
        EXPECT_THROW(fresh.agree(outside), SecretTransportError);
    }
}

} // namespace
