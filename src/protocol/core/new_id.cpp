/*
 * Random bytes are drawn through OpenSSL and written as UUID text. A failed draw throws
 * StateError, so no identifier is built from the zero-filled buffer.
 */
#include "protocol/core/new_id.h"

#include <openssl/rand.h>

#include <array>

#include "protocol/core/failures.h"

namespace tovera {

std::string secureRandomBytes(std::size_t count) {
    std::string bytes(count, '\0');
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1) {
        throw StateError("Secure random source failed");
    }
    return bytes;
}

std::string newId() {
    const std::string random = secureRandomBytes(16);
    std::array<unsigned char, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(random[i]);
    // The high half of byte 6 becomes the version and the top two bits of byte 8 the variant: 0xFF
    // turns into 0x4F and 0xBF.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 0x0F];
    }
    return text;
}

}  // namespace tovera
