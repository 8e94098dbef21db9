/*
 * Agrees a key with a peer by Diffie-Hellman, then encrypts and decrypts byte strings under it,
 * with libgcrypt doing the arithmetic and the cipher. The constructor makes the key pair; the
 * caller passes publicKey() to the peer and the peer's key to agree(), which has to return true
 * before seal() or open() will run. The private key is fixed at construction, so a false from
 * agree() calls for a new object. Numbers and cipher handles sit in unique_ptrs, which release
 * them when an exception passes through.
 */
#include "core/storage/secret_transport.h"

#include <gcrypt.h>

#include <array>
#include <memory>
#include <mutex>

namespace {

// The second Oakley group (RFC 2409): the one the algorithm names.
constexpr const char* primeHex =
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A0879"
    "8E3404DDEF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B"
    "0BFF5CB6F406B7EDEE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381FFFFFFFFFFFFFFFF";
constexpr int primeBytes = 128;
constexpr int keyBytes = 16;
constexpr int blockBytes = 16;
constexpr int digestBytes = 32;

void initialiseLibrary()
{
    static std::once_flag initialised;
    std::call_once(initialised, [] {
        // Other code in the process may have set libgcrypt up already. gcry_check_version has to
        // come before the finishing call, because it initialises the library's internals.
        if (gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P) == 0) {
            gcry_check_version(nullptr);
            gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        }
    });
}

struct ReleaseNumber {
    void operator()(gcry_mpi_t number) const { gcry_mpi_release(number); }
};
using Number = std::unique_ptr<std::remove_pointer_t<gcry_mpi_t>, ReleaseNumber>;

Number numberFrom(const QByteArray& bigEndian)
{
    gcry_mpi_t number = nullptr;
    if (gcry_mpi_scan(&number, GCRYMPI_FMT_USG, bigEndian.constData(), static_cast<size_t>(bigEndian.size()), nullptr)
        != 0) {
        throw SecretTransportError("a number would not read");
    }
    return Number(number);
}

Number prime()
{
    gcry_mpi_t number = nullptr;
    gcry_mpi_scan(&number, GCRYMPI_FMT_HEX, primeHex, 0, nullptr);
    return Number(number);
}

// Big-endian, padded at the front to `width` bytes.
QByteArray bytesOf(const Number& number, int width)
{
    QByteArray bytes(width, '\0');
    size_t written = 0;
    // This first print has no buffer and just measures; the second writes the number
    // right-aligned. A 127-byte number in a width of 128 starts at offset 1, behind one zero byte.
    if (gcry_mpi_print(GCRYMPI_FMT_USG, nullptr, 0, &written, number.get()) != 0
        || written > static_cast<size_t>(width)) {
        throw SecretTransportError("a number does not fit");
    }
    gcry_mpi_print(GCRYMPI_FMT_USG, reinterpret_cast<unsigned char*>(bytes.data()) + (width - written), written,
                   &written, number.get());
    return bytes;
}

Number power(const Number& base, const QByteArray& exponent)
{
    Number result(gcry_mpi_new(0));
    gcry_mpi_powm(result.get(), base.get(), numberFrom(exponent).get(), prime().get());
    return result;
}

QByteArray hmacSha256(const QByteArray& key, const QByteArray& message)
{
    std::array<gcry_buffer_t, 2> parts{};
    parts[0].data = const_cast<char*>(key.constData());
    parts[0].len = static_cast<size_t>(key.size());
    parts[1].data = const_cast<char*>(message.constData());
    parts[1].len = static_cast<size_t>(message.size());
    QByteArray digest(digestBytes, '\0');
    if (gcry_md_hash_buffers(GCRY_MD_SHA256, GCRY_MD_FLAG_HMAC, digest.data(), parts.data(), 2) != 0) {
        throw SecretTransportError("the key would not derive");
    }
    return digest;
}

// HKDF-SHA256 with no salt and no information, cut to one AES-128 key.
QByteArray derivedKey(const QByteArray& shared)
{
    // Extract, then the first round of expand, whose counter byte is 1. One round gives 32 bytes,
    // enough for the 16 of the key, so there is no second.
    const QByteArray pseudorandomKey = hmacSha256(QByteArray(digestBytes, '\0'), shared);
    return hmacSha256(pseudorandomKey, QByteArray(1, '\x01')).left(keyBytes);
}

struct CloseCipher {
    void operator()(gcry_cipher_hd_t cipher) const { gcry_cipher_close(cipher); }
};
using Cipher = std::unique_ptr<std::remove_pointer_t<gcry_cipher_hd_t>, CloseCipher>;

Cipher cipherFor(const QByteArray& key, const QByteArray& iv)
{
    gcry_cipher_hd_t cipher = nullptr;
    if (gcry_cipher_open(&cipher, GCRY_CIPHER_AES128, GCRY_CIPHER_MODE_CBC, 0) != 0) {
        throw SecretTransportError("no AES-128 cipher");
    }
    // Owned from here, so a throw below still closes the handle. The mode is set up without
    // padding: seal() and open() hand over whole 16-byte blocks.
    Cipher owned(cipher);
    if (iv.size() != blockBytes || gcry_cipher_setkey(cipher, key.constData(), static_cast<size_t>(key.size())) != 0
        || gcry_cipher_setiv(cipher, iv.constData(), static_cast<size_t>(iv.size())) != 0) {
        throw SecretTransportError("the secret's key or IV is not one AES-128 takes");
    }
    return owned;
}

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, '\0');
    gcry_randomize(bytes.data(), static_cast<size_t>(count), GCRY_STRONG_RANDOM);
    return bytes;
}

// Zeroes the bytes before letting them go. fill() detaches from shared data, so the array has to
// hold the sole reference for the original bytes to be overwritten.
void wipe(QByteArray& bytes)
{
    bytes.fill('\0');
    bytes.clear();
}

} // namespace

SecretTransport::SecretTransport()
{
    initialiseLibrary();
    _privateKey = randomBytes(primeBytes);
    _privateKey[0] = static_cast<char>(_privateKey[0] & 0x7f); // below the prime
    Number base(gcry_mpi_set_ui(nullptr, 2));
    _publicKey = bytesOf(power(base, _privateKey), primeBytes);
}

SecretTransport::~SecretTransport()
{
    wipe(_privateKey);
    wipe(_key);
}

bool SecretTransport::agree(const QByteArray& peerPublicKey)
{
    const Number peer = numberFrom(peerPublicKey);
    // 1 and p - 1 would give away the shared value.
    Number highest(gcry_mpi_new(0));
    gcry_mpi_sub_ui(highest.get(), prime().get(), 1);
    if (gcry_mpi_cmp_ui(peer.get(), 1) <= 0 || gcry_mpi_cmp(peer.get(), highest.get()) >= 0) {
        throw SecretTransportError("the service's public key is outside the group");
    }
    // Padded to 128 bytes, so a shorter value shows as a leading zero byte, which about one
    // agreement in 256 has.
    QByteArray shared = bytesOf(power(peer, _privateKey), primeBytes);
    const bool isUnambiguous = shared.at(0) != '\0';
    // On false _key stays as it was: empty after a first try, so seal() and open() go on refusing.
    if (isUnambiguous) {
        _key = derivedKey(shared);
    }
    wipe(shared);
    return isUnambiguous;
}

SecretTransport::Sealed SecretTransport::seal(const QByteArray& plain) const
{
    _requireKey();
    // From 1 to 16 bytes, each holding the count: 20 bytes gain 12 of value 12, and 16 bytes gain
    // a whole block of 16, so the last byte tells open() how much to cut.
    const int padding = blockBytes - plain.size() % blockBytes;
    QByteArray value = plain + QByteArray(padding, static_cast<char>(padding));
    Sealed sealed{randomBytes(blockBytes), {}};
    if (gcry_cipher_encrypt(cipherFor(_key, sealed.iv).get(), value.data(), static_cast<size_t>(value.size()), nullptr,
                            0)
        != 0) {
        wipe(value);
        throw SecretTransportError("the secret would not encrypt");
    }
    sealed.value = value;
    return sealed;
}

QByteArray SecretTransport::open(const QByteArray& iv, const QByteArray& value) const
{
    _requireKey();
    if (value.isEmpty() || value.size() % blockBytes != 0) {
        throw SecretTransportError("the secret is not whole blocks");
    }
    QByteArray plain = value;
    const bool isDecrypted =
        gcry_cipher_decrypt(cipherFor(_key, iv).get(), plain.data(), static_cast<size_t>(plain.size()), nullptr, 0)
        == 0;
    // value is not empty here, so back() is valid. A count outside 1 to 16 stops the loop before
    // its first read, where index could start below zero.
    const int padding = static_cast<unsigned char>(plain.back());
    bool isPadded = isDecrypted && padding >= 1 && padding <= blockBytes;
    for (int index = plain.size() - padding; isPadded && index < plain.size(); ++index) {
        isPadded = plain.at(index) == static_cast<char>(padding);
    }
    if (!isPadded) {
        wipe(plain);
        throw SecretTransportError("the secret does not open under the session's key");
    }
    plain.chop(padding);
    return plain;
}

void SecretTransport::_requireKey() const
{
    // A logic_error rather than a SecretTransportError: calling before agree() has succeeded is a
    // mistake in the calling code, and a handler for damaged secrets does not catch it.
    if (_key.isEmpty()) {
        throw std::logic_error("no key agreed with the service yet");
    }
}
