/*
 * OpenSSL digests the whole input in one call, and lowerHex writes the 32 bytes as 64 digits. A
 * failed digest throws std::runtime_error.
 */
#include "protocol/core/sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace tovera {

std::string sha256Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 failed");
    }
    return lowerHex(std::string_view(reinterpret_cast<const char*>(digest), length));
}

std::string lowerHex(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex(2 * bytes.size(), '0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Plain char may be signed, and a byte above 0x7F would then give a negative index into
        // kHex.
        const auto byte = static_cast<unsigned char>(bytes[i]);
        hex[2 * i] = kHex[byte >> 4];
        hex[2 * i + 1] = kHex[byte & 0x0F];
    }
    return hex;
}

}  // namespace tovera
