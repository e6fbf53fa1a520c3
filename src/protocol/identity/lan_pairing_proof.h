#pragma once

#include <string>
#include <string_view>
#include <utility>

// The proof by which a terminal and its Main show each other that they know
// the same one-time pairing code, bound to the certificate the terminal saw.
// The Main's pairing and the terminal's client both use these, so the fixed
// texts and the iteration count can never differ between the two sides.
namespace tovera {

// The code stretched for one certificate: PBKDF2-HMAC-SHA-256 over the
// normalised code, salted with the version prefix and the certificate
// fingerprint; 32 bytes. Slow on purpose and the same for every nonce, so the
// Main stretches each code once, when it is shown, and checks any proof in
// microseconds.
class LanPairingSecret {
public:
    // Off the UI thread. Fewer than LanPairingKey::kMinimumIterations is an ArgumentError.
    static LanPairingSecret stretch(std::string_view normalizedCode, std::string_view fingerprint, int iterations);

private:
    friend class LanPairingKey;
    explicit LanPairingSecret(std::string bytes) : bytes_(std::move(bytes)) {}

    std::string bytes_;
};

class LanPairingKey {
public:
    static constexpr int kIterations = 210'000;
    static constexpr int kMinimumIterations = 100'000;

    // The secret stretched from the code and fingerprint, then HMAC-SHA-256 of
    // the nonce under it; 32 bytes. Slow on purpose: run it off the UI thread.
    static LanPairingKey derive(std::string_view normalizedCode, std::string_view fingerprint,
                                std::string_view nonce, int iterations = kIterations);
    // The key of one attempt's nonce: fast.
    static LanPairingKey forNonce(const LanPairingSecret& secret, std::string_view nonce);

    // Lower-case hex HMAC-SHA-256 of the terminal's fixed message (64 characters).
    std::string terminalProof() const;
    // Lower-case hex HMAC-SHA-256 of the Main's fixed prefix and the session token.
    std::string mainConfirmation(std::string_view token) const;

private:
    explicit LanPairingKey(std::string bytes) : bytes_(std::move(bytes)) {}
    std::string hmacHex(std::string_view message) const;

    std::string bytes_;
};

// The version of this proof. The Main says it in its status answer as
// "pairing_proof"; a Main of a build before it says none, which is version 1.
// A terminal pairs only with a Main of its own version, and otherwise tells
// which of the two must be updated.
inline constexpr int kLanPairingProofVersion = 2;

// 16 bytes of the secure random source as 32 lower-case hexadecimal characters.
std::string pairingNonce();

// Compares every character whatever the first difference, so that the time
// taken says nothing about how much of a proof was right.
bool sameProof(std::string_view expected, std::string_view given);

}  // namespace tovera
