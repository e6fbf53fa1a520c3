/*
 * Derives the key that both sides of a pairing compute from the same code, and makes and compares
 * the proofs taken from it. PBKDF2 stretches code and fingerprint into a secret, HMAC over a nonce
 * turns the secret into a key, and HMAC under that key gives each side's proof.
 */
#include "protocol/identity/lan_pairing_proof.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <stdexcept>

#include "protocol/core/failures.h"
#include "protocol/core/sha256.h"

namespace tovera {
namespace {

// Both sides must use the same texts, or their results differ. The terminal's message and the
// Main's prefix part after the version, so under one key the two proofs are never taken over the
// same message.
constexpr std::string_view kSaltPrefix = "tovera-lan-pairing-v2|";
constexpr std::string_view kNoncePrefix = "tovera-lan-pairing-v2|nonce|";
constexpr std::string_view kTerminalMessage = "tovera-lan-pairing-v2|terminal";
constexpr std::string_view kMainPrefix = "tovera-lan-pairing-v2|main|";
constexpr int kKeyBytes = 32;

std::string hmacBytes(std::string_view key, std::string_view message) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
             reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &length) == nullptr) {
        throw std::runtime_error("pairing proof failed");
    }
    // The digest is raw bytes and may contain zeros, so the string takes its explicit length, 32
    // for SHA-256.
    return std::string(reinterpret_cast<const char*>(digest), length);
}

}  // namespace

LanPairingSecret LanPairingSecret::stretch(std::string_view normalizedCode, std::string_view fingerprint,
                                           int iterations) {
    if (iterations < LanPairingKey::kMinimumIterations) throw ArgumentError("iterations");
    std::string salt(kSaltPrefix);
    salt.append(fingerprint);
    // Sized before the call because PBKDF2 writes straight into the string's buffer.
    std::string secret(kKeyBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(normalizedCode.data(), static_cast<int>(normalizedCode.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), kKeyBytes, reinterpret_cast<unsigned char*>(secret.data())) != 1) {
        throw std::runtime_error("pairing key derivation failed");
    }
    return LanPairingSecret(std::move(secret));
}

LanPairingKey LanPairingKey::derive(std::string_view normalizedCode, std::string_view fingerprint,
                                    std::string_view nonce, int iterations) {
    // Repeats the whole stretch on each call; to check several nonces for one code, stretch once
    // and call forNonce for each.
    return forNonce(LanPairingSecret::stretch(normalizedCode, fingerprint, iterations), nonce);
}

LanPairingKey LanPairingKey::forNonce(const LanPairingSecret& secret, std::string_view nonce) {
    std::string message(kNoncePrefix);
    message.append(nonce);
    return LanPairingKey(hmacBytes(secret.bytes_, message));
}

std::string LanPairingKey::hmacHex(std::string_view message) const { return lowerHex(hmacBytes(bytes_, message)); }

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
    // The loop indexes both texts by the length of `expected`, so unequal lengths must end here.
    if (expected.size() != given.size()) return false;
    unsigned difference = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // OR never clears a bit, so one differing character anywhere keeps the result non-zero to
        // the end.
        difference |= static_cast<unsigned char>(expected[i]) ^ static_cast<unsigned char>(given[i]);
    }
    return difference == 0;
}

}  // namespace tovera
