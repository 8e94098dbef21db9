#include "core/storage/pin_sealer.h"

#include "core/storage/credential_store.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sodium.h>

#include <string_view>

namespace {

const QString keyItem = QStringLiteral("pos_outbox_key");
const QString keyFileName = QStringLiteral("pos_outbox.key");
constexpr std::string_view sealedPrefix = "sealed:v1:";
constexpr QFileDevice::Permissions ownerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

void initialiseSodium()
{
    if (sodium_init() < 0) {
        throw std::runtime_error("The sealing library could not start.");
    }
}

QByteArray newKey()
{
    initialiseSodium();
    QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    randombytes_buf(key.data(), static_cast<size_t>(key.size()));
    return key;
}

// A stored key is base64 of exactly the key's bytes; anything else is damaged.
std::optional<QByteArray> decodeKey(const QByteArray& text)
{
    const auto decoded = QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != crypto_secretbox_KEYBYTES) {
        return std::nullopt;
    }
    return decoded.decoded;
}

bool isPinKey(std::string_view key)
{
    constexpr std::string_view suffix = "_pin";
    return key == "pin" || (key.size() > suffix.size() && key.substr(key.size() - suffix.size()) == suffix);
}

bool isSealed(const std::string& text)
{
    return std::string_view(text).substr(0, sealedPrefix.size()) == sealedPrefix;
}

// Calls `change` on every text value under a PIN key, at any depth.
template <typename Change> void forEachPin(Json& node, const Change& change)
{
    if (node.is_object()) {
        for (auto& [key, value] : node.items()) {
            if (value.is_string() && isPinKey(key)) {
                change(value);
            } else {
                forEachPin(value, change);
            }
        }
    } else if (node.is_array()) {
        for (Json& element : node) {
            forEachPin(element, change);
        }
    }
}

QString keyFilePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        throw std::runtime_error("Could not find the application-support folder for the outbox sealing key.");
    }
    return QDir(folder).filePath(keyFileName);
}

void writeKeyFile(const QString& path, const QByteArray& key)
{
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnlyFile) || file.write(key.toBase64()) < 0
        || !file.flush()) {
        throw std::runtime_error(
            QStringLiteral("Could not write the outbox sealing key file: %1").arg(file.errorString()).toStdString());
    }
}

} // namespace

SealedPinError::SealedPinError()
    : std::runtime_error("Stored PIN cannot be unsealed.")
{
}

QCoro::Task<std::unique_ptr<PinSealer>> PinSealer::fromCredentialStore(CredentialStore& store)
{
    const std::optional<QString> stored = co_await store.read(keyItem);
    if (stored) {
        if (const auto key = decodeKey(stored->toLatin1())) {
            co_return std::unique_ptr<PinSealer>(new PinSealer(*key));
        }
        // What was sealed under a damaged key is lost either way; a fresh key
        // at least keeps new work sealed.
        qWarning().noquote() << QStringLiteral(
            "⚠️ [PinSealer]: The stored outbox sealing key is damaged; making a new one");
    }
    const QByteArray key = newKey();
    co_await store.write(keyItem, QString::fromLatin1(key.toBase64()));
    co_return std::unique_ptr<PinSealer>(new PinSealer(key));
}

std::unique_ptr<PinSealer> PinSealer::fromKeyFile()
{
    qWarning().noquote() << QStringLiteral(
        "⚠️ [PinSealer]: No credential store; the outbox sealing key is kept in an owner-only file");
    const QString path = keyFilePath();
    QFile file(path);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            throw std::runtime_error(
                QStringLiteral("Could not read the outbox sealing key file: %1").arg(file.errorString()).toStdString());
        }
        QFile::setPermissions(path, ownerOnlyFile);
        if (const auto key = decodeKey(file.readAll())) {
            return std::unique_ptr<PinSealer>(new PinSealer(*key));
        }
        qWarning().noquote() << QStringLiteral(
            "⚠️ [PinSealer]: The outbox sealing key file is damaged; making a new one");
    }
    const QByteArray key = newKey();
    writeKeyFile(path, key);
    return std::unique_ptr<PinSealer>(new PinSealer(key));
}

std::unique_ptr<PinSealer> PinSealer::withKeyToCome()
{
    return std::unique_ptr<PinSealer>(new PinSealer(QByteArray()));
}

void PinSealer::takeKeyOf(const PinSealer& keyed)
{
    _key = keyed._key;
}

PinSealer::PinSealer(QByteArray key)
    : _key(std::move(key))
{
    initialiseSodium();
}

Json PinSealer::sealPins(Json payload) const
{
    forEachPin(payload, [this](Json& value) {
        const std::string& text = value.get_ref<const std::string&>();
        if (isSealed(text)) {
            return;
        }
        _requireKey();
        QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + text.size(), Qt::Uninitialized);
        auto* nonce = reinterpret_cast<unsigned char*>(box.data());
        randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
        crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(text.data()),
                              text.size(), nonce, reinterpret_cast<const unsigned char*>(_key.constData()));
        value = std::string(sealedPrefix) + box.toBase64().toStdString();
    });
    return payload;
}

Json PinSealer::unsealPins(Json payload) const
{
    forEachPin(payload, [this](Json& value) {
        const std::string& text = value.get_ref<const std::string&>();
        if (!isSealed(text)) {
            return;
        }
        _requireKey();
        const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text.substr(sealedPrefix.size())),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        constexpr qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
        if (!decoded || decoded.decoded.size() < overhead) {
            throw SealedPinError();
        }
        const auto* nonce = reinterpret_cast<const unsigned char*>(decoded.decoded.constData());
        std::string pin(static_cast<size_t>(decoded.decoded.size() - overhead), '\0');
        if (crypto_secretbox_open_easy(
                reinterpret_cast<unsigned char*>(pin.data()), nonce + crypto_secretbox_NONCEBYTES,
                static_cast<unsigned long long>(decoded.decoded.size() - crypto_secretbox_NONCEBYTES), nonce,
                reinterpret_cast<const unsigned char*>(_key.constData()))
            != 0) {
            throw SealedPinError();
        }
        value = std::move(pin);
    });
    return payload;
}

void PinSealer::_requireKey() const
{
    if (_key.isEmpty()) {
        throw std::logic_error("The outbox sealing key has not been read yet.");
    }
}
