/*
 * Builds a version 4 UUID from 16 random bytes drawn through libsodium, then formats them as text.
 */
#include "core/utils/uuid_generator.h"

#include <QByteArray>

#include <sodium.h>

#include <array>
#include <stdexcept>

namespace {

// One secure source for the whole process, opened at its first use.
void drawSecureRandom(std::array<unsigned char, 16>& bytes)
{
    // Runs once, even with several threads calling. If it throws, the static stays uninitialised
    // and the next call tries again.
    static const bool ready = [] {
        if (sodium_init() < 0) {
            throw std::runtime_error("The secure random source could not be opened.");
        }
        return true;
    }();
    Q_UNUSED(ready);
    randombytes_buf(bytes.data(), bytes.size());
}

} // namespace

QString UuidGenerator::v4()
{
    std::array<unsigned char, 16> bytes{};
    drawSecureRandom(bytes);
    // The masks keep the random low bits: 0xAB becomes 0x4B here, and 0xFF becomes 0xBF in byte 8.
    bytes[6] = (bytes[6] & 0x0F) | 0x40; // version 4
    bytes[8] = (bytes[8] & 0x3F) | 0x80; // RFC 4122 variant

    const QString hex =
        QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes.data()), bytes.size()).toHex());
    return hex.mid(0, 8) + QLatin1Char('-') + hex.mid(8, 4) + QLatin1Char('-') + hex.mid(12, 4) + QLatin1Char('-')
        + hex.mid(16, 4) + QLatin1Char('-') + hex.mid(20, 12);
}
