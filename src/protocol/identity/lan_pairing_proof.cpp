#include "protocol/identity/lan_pairing_proof.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <stdexcept>

#include "protocol/core/failures.h"
#include "protocol/core/sha256.h"

namespace tovera {
namespace {

constexpr std::string_view kSaltPrefix = "tovera-lan-pairing-v1|";
constexpr std::string_view kTerminalMessage = "tovera-lan-pairing-v1|terminal";
constexpr std::string_view kMainPrefix = "tovera-lan-pairing-v1|main|";
constexpr int kKeyBytes = 32;

}  // namespace

LanPairingKey LanPairingKey::derive(std::string_view normalizedCode, std::string_view fingerprint,
                                    std::string_view nonce, int iterations) {
    if (iterations < kMinimumIterations) throw ArgumentError("iterations");
    std::string salt(kSaltPrefix);
    salt.append(fingerprint).append("|").append(nonce);
    std::string key(kKeyBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(normalizedCode.data(), static_cast<int>(normalizedCode.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), kKeyBytes, reinterpret_cast<unsigned char*>(key.data())) != 1) {
        throw std::runtime_error("pairing key derivation failed");
    }
    return LanPairingKey(std::move(key));
}

std::string LanPairingKey::hmacHex(std::string_view message) const {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (HMAC(EVP_sha256(), bytes_.data(), static_cast<int>(bytes_.size()),
             reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length) == nullptr) {
        throw std::runtime_error("pairing proof failed");
    }
    return lowerHex(std::string_view(reinterpret_cast<const char*>(digest), length));
}

std::string LanPairingKey::terminalProof() const { return hmacHex(kTerminalMessage); }

std::string LanPairingKey::mainConfirmation(std::string_view token) const {
    std::string message(kMainPrefix);
    message.append(token);
    return hmacHex(message);
}

std::string pairingNonce() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("secure random source failed");
    return lowerHex(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

bool sameProof(std::string_view expected, std::string_view given) {
    if (expected.size() != given.size()) return false;
    unsigned difference = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        difference |= static_cast<unsigned char>(expected[i]) ^ static_cast<unsigned char>(given[i]);
    }
    return difference == 0;
}

}  // namespace tovera
