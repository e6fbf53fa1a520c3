#pragma once

#include <string>
#include <string_view>

// The proof by which a terminal and its Main show each other that they know
// the same one-time pairing code, bound to the certificate the terminal saw.
// The Main's pairing and the terminal's client both use these, so the fixed
// texts and the iteration count can never differ between the two sides.
namespace tovera {

class LanPairingKey {
public:
    static constexpr int kIterations = 210'000;
    static constexpr int kMinimumIterations = 100'000;

    // PBKDF2-HMAC-SHA-256 over the normalised code, salted with the version
    // prefix, the certificate fingerprint, "|" and the nonce; 32 bytes. Slow
    // on purpose: run it off the UI thread. Fewer than kMinimumIterations is
    // an ArgumentError.
    static LanPairingKey derive(std::string_view normalizedCode, std::string_view fingerprint,
                                std::string_view nonce, int iterations = kIterations);

    // Lower-case hex HMAC-SHA-256 of the terminal's fixed message (64 characters).
    std::string terminalProof() const;
    // Lower-case hex HMAC-SHA-256 of the Main's fixed prefix and the session token.
    std::string mainConfirmation(std::string_view token) const;

private:
    explicit LanPairingKey(std::string bytes) : bytes_(std::move(bytes)) {}
    std::string hmacHex(std::string_view message) const;

    std::string bytes_;
};

// 16 bytes of the secure random source as 32 lower-case hexadecimal characters.
std::string pairingNonce();

// Compares every character whatever the first difference, so that the time
// taken says nothing about how much of a proof was right.
bool sameProof(std::string_view expected, std::string_view given);

}  // namespace tovera
